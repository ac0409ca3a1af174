/*
 * Keeps in memory the part of an Office host's object model that an add-in's toolbar code touches,
 * behind the COM interfaces. From the application a caller reaches the explorer, its command bars,
 * a bar's controls and at last the buttons, each step returning a counted reference. Adding a bar
 * or button converts the VARIANT arguments first and changes the collection only when they are all
 * acceptable. Tests look objects up by name or caption and click buttons, which fires the click
 * event at the connected sinks. Those sinks should be disconnected at the end through the
 * application.
 */
#include "testing/fake_host.h"

#include <algorithm>
#include <utility>

#include "platform/dispatch_arguments.h"
#include "platform/variant_conversion.h"

namespace {

// `argument` as `type` in `*converted`, or S_FALSE when it was omitted.
HRESULT Optional(const VARIANT& argument, VARTYPE type, Variant* converted) {
  // S_FALSE counts as success for FAILED, so callers test for failure first and then for S_FALSE,
  // which means that `*converted` was not filled.
  if (IsMissing(argument)) return S_FALSE;
  return VariantChangeType(converted->Put(), &argument, 0, type);
}

// `*value` is written only on success; when the argument was omitted it becomes `fallback`.
HRESULT OptionalLong(const VARIANT& argument, LONG fallback, LONG* value) {
  Variant converted;
  const HRESULT hr = Optional(argument, VT_I4, &converted);
  if (FAILED(hr)) return hr;
  *value = hr == S_FALSE ? fallback : converted.Get()->lVal;
  return S_OK;
}

HRESULT OptionalBool(const VARIANT& argument, bool fallback, bool* value) {
  Variant converted;
  const HRESULT hr = Optional(argument, VT_BOOL, &converted);
  if (FAILED(hr)) return hr;
  *value = hr == S_FALSE ? fallback : converted.Get()->boolVal != VARIANT_FALSE;
  return S_OK;
}

// A null BSTR is COM's other form of the empty string. Taking the stored length keeps text after
// an embedded NUL.
std::string StringOf(BSTR text) {
  return text == nullptr ? std::string() : std::string(text, SysStringLen(text));
}

// The caller owns the new string and frees it with SysFreeString. An empty value still gives an
// allocated string, so null here means that memory ran out.
HRESULT GetString(const std::string& value, BSTR* out) {
  if (out == nullptr) return E_POINTER;
  *out = SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
  return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}

template <typename T>
HRESULT Get(const T& value, T* out) {
  if (out == nullptr) return E_POINTER;
  *out = value;
  return S_OK;
}

// Gives back VARIANT_TRUE, which is -1, whatever nonzero value was put: the setters below compare
// with VARIANT_FALSE, so a put of 1 reads back as -1.
HRESULT GetBool(bool value, VARIANT_BOOL* out) {
  return Get(value ? VARIANT_TRUE : VARIANT_FALSE, out);
}

// Folds the ASCII letters only, independent of the locale. The form of std::equal with both ends
// returns false for different lengths, so a prefix does not match.
bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [&](char x, char y) { return lower(x) == lower(y); });
}

// Answers `riid` with `self` when it is IUnknown, IDispatch or one of `interfaces`.
template <typename Interface>
HRESULT AnswerFor(Interface* self, REFIID riid, std::initializer_list<IID> interfaces,
                  void** object) {
  if (object == nullptr) return E_POINTER;
  if (riid == IUnknown::iid || riid == IDispatch::iid ||
      std::find(interfaces.begin(), interfaces.end(), riid) != interfaces.end()) {
    *object = self;
    // The pointer handed out carries a reference of its own, which the caller releases. On a
    // refusal the pointer is null instead, as COM asks.
    self->AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

// Clears the out pointer even though the call fails, so a caller does not release a stale value.
HRESULT NoEnumeration(IEnumConnectionPoints** points) {
  if (points != nullptr) *points = nullptr;
  return E_NOTIMPL;
}

}  // namespace

// The count is copied first because the object is gone after the delete. With the count back at 1,
// a nested AddRef and Release during destruction go from 1 to 2 and back to 1, so they do not
// reach zero and delete the object a second time.
ULONG FakeReferences::Decrement() {
  const ULONG remaining = --references_;
  if (remaining == 0) {
    references_ = 1;  // what the object releases as it goes may call back in
    delete this;
  }
  return remaining;
}

// FakeButton.

ComPtr<FakeButton> FakeButton::Create(bool temporary) {
  return ComPtr<FakeButton>::Attach(new FakeButton(temporary));
}

// The connection point container is a different base of the object, with its own address, so it
// needs its own cast before it becomes a void pointer. Everything else, IUnknown included, is
// answered through CommandBarButton, so that IUnknown has one address, by which COM tells whether
// two pointers mean the same object.
HRESULT FakeButton::QueryInterface(REFIID riid, void** object) {
  if (object != nullptr && riid == IConnectionPointContainer::iid) {
    *object = static_cast<IConnectionPointContainer*>(this);
    AddRef();
    return S_OK;
  }
  return AnswerFor(static_cast<CommandBarButton*>(this), riid,
                   {CommandBarControl::iid, CommandBarButton::iid}, object);
}

HRESULT FakeButton::get_Style(MsoButtonStyle* style) { return Get(style_, style); }
HRESULT FakeButton::put_Style(MsoButtonStyle style) {
  style_ = style;
  return S_OK;
}
HRESULT FakeButton::get_FaceId(int* faceId) { return Get(faceId_, faceId); }
HRESULT FakeButton::put_FaceId(int faceId) {
  faceId_ = faceId;
  return S_OK;
}
HRESULT FakeButton::get_Visible(VARIANT_BOOL* visible) { return GetBool(visible_, visible); }
HRESULT FakeButton::put_Visible(VARIANT_BOOL visible) {
  visible_ = visible != VARIANT_FALSE;
  return S_OK;
}
HRESULT FakeButton::get_Caption(BSTR* caption) { return GetString(caption_, caption); }
HRESULT FakeButton::put_Caption(BSTR caption) {
  caption_ = StringOf(caption);
  return S_OK;
}
HRESULT FakeButton::get_Enabled(VARIANT_BOOL* enabled) { return GetBool(enabled_, enabled); }
HRESULT FakeButton::put_Enabled(VARIANT_BOOL enabled) {
  enabled_ = enabled != VARIANT_FALSE;
  return S_OK;
}
HRESULT FakeButton::get_TooltipText(BSTR* text) { return GetString(tooltipText_, text); }
HRESULT FakeButton::put_TooltipText(BSTR text) {
  tooltipText_ = StringOf(text);
  return S_OK;
}
HRESULT FakeButton::get_Tag(BSTR* tag) { return GetString(tag_, tag); }
HRESULT FakeButton::put_Tag(BSTR tag) {
  tag_ = StringOf(tag);
  return S_OK;
}

HRESULT FakeButton::EnumConnectionPoints(IEnumConnectionPoints** points) {
  return NoEnumeration(points);
}

HRESULT FakeButton::FindConnectionPoint(REFIID riid, IConnectionPoint** point) {
  return FindConnectionPointAmong({&clickEvents_}, riid, point);
}

// Acts as a user's click: a disabled button fires nothing and returns S_FALSE. Visibility is not
// looked at, so a hidden button can be clicked.
HRESULT FakeButton::Click() {
  if (!enabled_) return S_FALSE;
  // Handlers get this by reference and may set it during the call; the value is not used
  // afterwards.
  VARIANT_BOOL cancel = VARIANT_FALSE;
  DispatchArguments arguments{Variant::Dispatch(static_cast<CommandBarButton*>(this)),
                              Variant::BoolRef(&cancel)};
  return clickEvents_.Fire(DISPID_CLICK, *arguments.ForCall());
}

// FakeControls.

ComPtr<FakeControls> FakeControls::Create() {
  return ComPtr<FakeControls>::Attach(new FakeControls());
}

HRESULT FakeControls::QueryInterface(REFIID riid, void** object) {
  return AnswerFor(static_cast<CommandBarControls*>(this), riid, {CommandBarControls::iid}, object);
}

// Supports buttons only; the second and third arguments are ignored. `before` is a position
// counted from 1, and without it the button goes to the end. With two buttons present `end` is 3:
// positions 1 to 3 are accepted, 1 puts the new button first, and 0 or 4 gives E_INVALIDARG.
HRESULT FakeControls::Add(VARIANT type, VARIANT, VARIANT, VARIANT before, VARIANT temporary,
                          CommandBarControl** control) {
  if (control == nullptr) return E_POINTER;
  *control = nullptr;
  LONG controlType = 0;
  const LONG end = static_cast<LONG>(buttons_.size()) + 1;
  LONG position = 0;
  bool isTemporary = false;
  // The braces evaluate all three conversions, left to right, before the loop starts; the loop
  // then returns the first failure, with `buttons_` still unchanged.
  for (const HRESULT hr :
       {OptionalLong(type, msoControlButton, &controlType), OptionalLong(before, end, &position),
        OptionalBool(temporary, false, &isTemporary)}) {
    if (FAILED(hr)) return hr;
  }
  if (controlType != msoControlButton || position < 1 || position > end) return E_INVALIDARG;
  ComPtr<FakeButton> button = FakeButton::Create(isTemporary);
  // The vector takes a reference of its own, while Detach below passes the local one to the
  // caller.
  buttons_.insert(buttons_.begin() + (position - 1), button);
  *control = static_cast<CommandBarButton*>(button.Detach());
  return S_OK;
}

HRESULT FakeControls::get_Count(int* count) {
  return Get(static_cast<int>(buttons_.size()), count);
}

// Tests use FindButton instead; the out pointer is still cleared for the caller.
HRESULT FakeControls::get_Item(VARIANT, CommandBarControl** control) {
  if (control != nullptr) *control = nullptr;
  return E_NOTIMPL;
}

// Compares the captions as they are now, so a button is found under its latest one. Of several
// equal captions the first in bar order wins, and no match gives null.
ComPtr<FakeButton> FakeControls::FindButton(const std::string& caption) const {
  for (const ComPtr<FakeButton>& button : buttons_) {
    if (EqualsIgnoringCase(button->Caption(), caption)) return button;
  }
  return nullptr;
}

// FakeCommandBar.

ComPtr<FakeCommandBar> FakeCommandBar::Create(std::string name, MsoBarPosition position,
                                              bool temporary) {
  return ComPtr<FakeCommandBar>::Attach(new FakeCommandBar(std::move(name), position, temporary));
}

FakeCommandBar::FakeCommandBar(std::string name, MsoBarPosition position, bool temporary)
    : name_(std::move(name)), position_(position), temporary_(temporary) {}

HRESULT FakeCommandBar::QueryInterface(REFIID riid, void** object) {
  return AnswerFor(static_cast<CommandBar*>(this), riid, {CommandBar::iid}, object);
}

HRESULT FakeCommandBar::get_Name(BSTR* name) { return GetString(name_, name); }
HRESULT FakeCommandBar::get_Position(MsoBarPosition* position) { return Get(position_, position); }

HRESULT FakeCommandBar::get_Controls(CommandBarControls** controls) {
  // The out pointer is checked before anything is written. The reference added below belongs to
  // the caller, while the bar keeps its own.
  if (controls == nullptr) return E_POINTER;
  *controls = controls_.Get();
  (*controls)->AddRef();
  return S_OK;
}

HRESULT FakeCommandBar::get_Visible(VARIANT_BOOL* visible) { return GetBool(visible_, visible); }
HRESULT FakeCommandBar::put_Visible(VARIANT_BOOL visible) {
  visible_ = visible != VARIANT_FALSE;
  return S_OK;
}

// FakeCommandBars.

ComPtr<FakeCommandBars> FakeCommandBars::Create() {
  return ComPtr<FakeCommandBars>::Attach(new FakeCommandBars());
}

HRESULT FakeCommandBars::QueryInterface(REFIID riid, void** object) {
  return AnswerFor(static_cast<_CommandBars*>(this), riid, {_CommandBars::iid}, object);
}

// A bar needs a name, which must differ from those present by more than ASCII case: after "Tools",
// adding "tools" gives E_INVALIDARG. A missing name or a menu bar gives E_NOTIMPL, as neither is
// supported.
HRESULT FakeCommandBars::Add(VARIANT name, VARIANT position, VARIANT menuBar, VARIANT temporary,
                             CommandBar** bar) {
  if (bar == nullptr) return E_POINTER;
  *bar = nullptr;
  if (IsMissing(name)) return E_NOTIMPL;
  Variant barName;
  LONG barPosition = 0;
  bool isMenuBar = false;
  bool isTemporary = false;
  for (const HRESULT hr :
       {VariantChangeType(barName.Put(), &name, 0, VT_BSTR),
        OptionalLong(position, msoBarTop, &barPosition), OptionalBool(menuBar, false, &isMenuBar),
        OptionalBool(temporary, false, &isTemporary)}) {
    if (FAILED(hr)) return hr;
  }
  if (isMenuBar) return E_NOTIMPL;
  // Read only after the loop, because `barName` holds a BSTR only once its conversion has
  // succeeded.
  const std::string text = StringOf(barName.Get()->bstrVal);
  // Office numbers the docked positions left 0, top 1, right 2 and bottom 3, so floating and popup
  // bars are outside this range.
  if (barPosition < msoBarLeft || barPosition > msoBarBottom || Find(text)) return E_INVALIDARG;
  ComPtr<FakeCommandBar> added =
      FakeCommandBar::Create(text, static_cast<MsoBarPosition>(barPosition), isTemporary);
  bars_.push_back(added);
  *bar = added.Detach();
  return S_OK;
}

HRESULT FakeCommandBars::get_Count(int* count) {
  return Get(static_cast<int>(bars_.size()), count);
}

HRESULT FakeCommandBars::get_Item(VARIANT, CommandBar** bar) {
  if (bar != nullptr) *bar = nullptr;
  return E_NOTIMPL;
}

// Add() refuses a name already present, so at most one bar can match.
ComPtr<FakeCommandBar> FakeCommandBars::Find(const std::string& name) const {
  for (const ComPtr<FakeCommandBar>& bar : bars_) {
    if (EqualsIgnoringCase(bar->Name(), name)) return bar;
  }
  return nullptr;
}

// FakeExplorer.

ComPtr<FakeExplorer> FakeExplorer::Create() {
  return ComPtr<FakeExplorer>::Attach(new FakeExplorer());
}

HRESULT FakeExplorer::QueryInterface(REFIID riid, void** object) {
  return AnswerFor(static_cast<_Explorer*>(this), riid, {_Explorer::iid}, object);
}

HRESULT FakeExplorer::get_CommandBars(_CommandBars** bars) {
  if (bars == nullptr) return E_POINTER;
  *bars = bars_.Get();
  (*bars)->AddRef();
  return S_OK;
}

// FakeApplication.

ComPtr<FakeApplication> FakeApplication::Create(ComPtr<FakeExplorer> explorer) {
  return ComPtr<FakeApplication>::Attach(new FakeApplication(std::move(explorer)));
}

FakeApplication::FakeApplication(ComPtr<FakeExplorer> explorer) : explorer_(std::move(explorer)) {}

// Has the same two branches as the button: the container through its own base, the rest through
// _Application.
HRESULT FakeApplication::QueryInterface(REFIID riid, void** object) {
  if (object != nullptr && riid == IConnectionPointContainer::iid) {
    *object = static_cast<IConnectionPointContainer*>(this);
    AddRef();
    return S_OK;
  }
  return AnswerFor(static_cast<_Application*>(this), riid, {_Application::iid}, object);
}

HRESULT FakeApplication::ActiveExplorer(_Explorer** explorer) {
  if (explorer == nullptr) return E_POINTER;
  *explorer = explorer_.Get();
  // The application may have been created without an explorer. That is no error: the caller gets
  // S_OK and a null pointer, and has to check for it.
  if (*explorer != nullptr) (*explorer)->AddRef();
  return S_OK;
}

HRESULT FakeApplication::EnumConnectionPoints(IEnumConnectionPoints** points) {
  return NoEnumeration(points);
}

HRESULT FakeApplication::FindConnectionPoint(REFIID riid, IConnectionPoint** point) {
  return FindConnectionPointAmong({&applicationEvents_}, riid, point);
}

// Drops the sinks of the application and of the buttons on the explorer's bars. A sink that holds
// a reference to its source forms a cycle with it, which reference counting alone does not free.
void FakeApplication::DisconnectSinks() {
  applicationEvents_.UnadviseAll();
  // The application's own sinks are gone by now; without an explorer there are no buttons to
  // reach.
  if (!explorer_) return;
  for (const ComPtr<FakeCommandBar>& bar : explorer_->CommandBars().Bars()) {
    for (const ComPtr<FakeButton>& button : bar->Controls().Buttons()) button->DisconnectSinks();
  }
}
