/*
 * Keeps a command bar's buttons in a vector whose order is the order of the controls. Add and
 * get_Item turn their VARIANT arguments into plain values first, then work with 1-based positions,
 * one more than the vector index. Both clear the out pointer before reading those arguments, so a
 * later failure leaves it null, and on success the caller owns a reference to the button.
 */
#include "command_bar_controls_object.h"

#include "optional_argument.h"
#include "string_property.h"

ComPtr<CommandBarControlsObject> CommandBarControlsObject::Create() {
  return ComPtr<CommandBarControlsObject>::Attach(new CommandBarControlsObject());
}

HRESULT CommandBarControlsObject::QueryInterface(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (riid == IUnknown::iid || riid == IDispatch::iid || riid == CommandBarControls::iid) {
    *object = static_cast<CommandBarControls*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG CommandBarControlsObject::AddRef() { return ++references_; }

ULONG CommandBarControlsObject::Release() {
  const ULONG remaining = --references_;
  if (remaining == 0) {
    references_ = 1;  // what the buttons release may call back in
    delete this;
  }
  return remaining;
}

HRESULT CommandBarControlsObject::Add(VARIANT type, VARIANT id, VARIANT parameter, VARIANT before,
                                      VARIANT temporary, CommandBarControl** control) {
  if (control == nullptr) return E_POINTER;
  *control = nullptr;
  LONG controlType = 0;
  LONG ignoredId = 0;
  std::string ignoredParameter;
  LONG position = 0;
  bool isTemporary = false;
  // One past the last position, so that a button can also be appended: with two buttons this is 3,
  // and `before` = 3 inserts at offset 2, the end of the vector.
  const LONG end = static_cast<LONG>(buttons_.size()) + 1;
  // The braced list runs all five conversions before the loop looks at any result; the first
  // failure in argument order is returned, and no button has been created yet.
  for (const HRESULT hr :
       {OptionalLong(type, msoControlButton, &controlType), OptionalLong(id, 1, &ignoredId),
        OptionalString(parameter, "", &ignoredParameter), OptionalLong(before, end, &position),
        OptionalBool(temporary, false, &isTemporary)}) {
    if (FAILED(hr)) return hr;
  }
  if (controlType != msoControlButton || position < 1 || position > end) return E_INVALIDARG;

  ComPtr<CommandBarButtonObject> button = CommandBarButtonObject::Create(isTemporary);
  // The vector takes a reference of its own here, which leaves the local one for Detach to pass to
  // the caller.
  buttons_.insert(buttons_.begin() + (position - 1), button);
  *control = static_cast<CommandBarButton*>(button.Detach());
  return S_OK;
}

HRESULT CommandBarControlsObject::get_Count(int* count) {
  if (count == nullptr) return E_POINTER;
  *count = static_cast<int>(buttons_.size());
  return S_OK;
}

HRESULT CommandBarControlsObject::get_Item(VARIANT index, CommandBarControl** control) {
  if (control == nullptr) return E_POINTER;
  *control = nullptr;
  ItemKey key;
  const HRESULT hr = ReadItemKey(index, &key);
  if (FAILED(hr)) return hr;
  ComPtr<CommandBarButtonObject> found;
  // A caption takes precedence over a position. The lower bound below matters: position 0 would
  // pass the size test, and 0 - 1 would wrap to a huge unsigned index.
  if (key.name) {
    found = FindButton(*key.name);
  } else if (key.position >= 1 && static_cast<std::size_t>(key.position) <= buttons_.size()) {
    found = buttons_[static_cast<std::size_t>(key.position) - 1];
  }
  if (!found) return DISP_E_BADINDEX;
  *control = static_cast<CommandBarButton*>(found.Detach());
  return S_OK;
}

ComPtr<CommandBarButtonObject> CommandBarControlsObject::FindButton(
    const std::string& caption) const {
  for (const ComPtr<CommandBarButtonObject>& button : buttons_) {
    if (EqualsIgnoringCase(button->Caption(), caption)) return button;
  }
  return nullptr;
}

void CommandBarControlsObject::DisconnectSinks() {
  for (const ComPtr<CommandBarButtonObject>& button : buttons_) button->DisconnectSinks();
}
