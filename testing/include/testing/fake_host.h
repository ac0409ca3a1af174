// A small fake of the mail client's object model, for the add-in's tests: an application
// object showing at most one explorer, the explorer's command bars, their controls (buttons
// only) and the two events an add-in hears, NewMail and Click.
//
// It does what the add-in's connection asks of a host and keeps what it was told, so that a
// test can look at the toolbar the add-in installed and raise its events, without the corvane
// program's library. The arguments it takes it checks as the object model does: an optional
// argument is omitted or converts with VariantChangeType (else the call fails with the
// conversion's result), a 1-based position lies inside its collection, a bar's name is not in
// use (ignoring ASCII case). What no add-in call of ours needs is not offered: a collection's
// Item (E_NOTIMPL), a bar without a name or in place of the menu bar (E_NOTIMPL), the
// explorer's window (it has none, as on a console).
//
// References: each Create gives one reference to the caller; a container holds its items, an
// event source each subscribed sink. An add-in's sinks hold the add-in, which holds the
// application and its buttons: FakeApplication::DisconnectSinks ends every subscription, and
// so breaks those cycles at the end of a test.
#ifndef TESTING_FAKE_HOST_H
#define TESTING_FAKE_HOST_H

#include <cstddef>
#include <string>
#include <vector>

#include "platform/com_ptr.h"
#include "platform/connection_point.h"
#include "platform/dispatch_stubs.h"
#include "platform/office.h"
#include "platform/outlook.h"

// The reference count of one fake object: the last Release deletes it.
class FakeReferences {
 protected:
  FakeReferences() = default;
  virtual ~FakeReferences() = default;
  FakeReferences(const FakeReferences&) = delete;
  FakeReferences& operator=(const FakeReferences&) = delete;

  ULONG Increment() { return ++references_; }
  ULONG Decrement();

 private:
  ULONG references_ = 1;
};

// A button, with its properties as last set (a new one is visible and enabled, of the style
// msoButtonAutomatic, FaceId 0, empty strings) and the Click event.
class FakeButton final : public DispatchStubs<CommandBarButton>,
                         public IConnectionPointContainer,
                         private FakeReferences {
 public:
  static ComPtr<FakeButton> Create(bool temporary);

  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override { return Increment(); }
  ULONG Release() override { return Decrement(); }

  HRESULT get_Style(MsoButtonStyle* style) override;
  HRESULT put_Style(MsoButtonStyle style) override;
  HRESULT get_FaceId(int* faceId) override;
  HRESULT put_FaceId(int faceId) override;
  HRESULT get_Visible(VARIANT_BOOL* visible) override;
  HRESULT put_Visible(VARIANT_BOOL visible) override;
  HRESULT get_Caption(BSTR* caption) override;
  HRESULT put_Caption(BSTR caption) override;
  HRESULT get_Enabled(VARIANT_BOOL* enabled) override;
  HRESULT put_Enabled(VARIANT_BOOL enabled) override;
  HRESULT get_TooltipText(BSTR* text) override;
  HRESULT put_TooltipText(BSTR text) override;
  HRESULT get_Tag(BSTR* tag) override;
  HRESULT put_Tag(BSTR tag) override;

  HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override;
  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) override;

  // Clicks as a user would: Click (DISPID_CLICK) to every sink with Ctrl (VT_DISPATCH, the
  // button) and CancelDefault (VT_BYREF | VT_BOOL, false). The first failure of a sink, or
  // S_OK; a disabled button fires nothing and gives S_FALSE.
  HRESULT Click();
  void DisconnectSinks() { clickEvents_.UnadviseAll(); }
  std::size_t SinkCount() const { return clickEvents_.ConnectionCount(); }

  const std::string& Caption() const { return caption_; }
  bool Temporary() const { return temporary_; }

 private:
  explicit FakeButton(bool temporary) : temporary_(temporary) {}
  ~FakeButton() override = default;

  const bool temporary_;
  MsoButtonStyle style_ = msoButtonAutomatic;
  int faceId_ = 0;
  bool visible_ = true;
  bool enabled_ = true;
  std::string caption_;
  std::string tooltipText_;
  std::string tag_;
  ConnectionPointImpl clickEvents_{this, DIID__CommandBarButtonEvents};
};

// The controls of one bar, in order.
class FakeControls final : public DispatchStubs<CommandBarControls>, private FakeReferences {
 public:
  static ComPtr<FakeControls> Create();

  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override { return Increment(); }
  ULONG Release() override { return Decrement(); }

  // Add: a button (`type` msoControlButton or omitted; another is E_INVALIDARG) before the
  // 1-based `before` (omitted: at the end); `id` and `parameter` are not used.
  HRESULT Add(VARIANT type, VARIANT id, VARIANT parameter, VARIANT before, VARIANT temporary,
              CommandBarControl** control) override;
  HRESULT get_Count(int* count) override;
  HRESULT get_Item(VARIANT index, CommandBarControl** control) override;

  // The first button with `caption` (ignoring ASCII case), or null.
  ComPtr<FakeButton> FindButton(const std::string& caption) const;
  const std::vector<ComPtr<FakeButton>>& Buttons() const { return buttons_; }

 private:
  FakeControls() = default;
  ~FakeControls() override = default;

  std::vector<ComPtr<FakeButton>> buttons_;
};

// One command bar; a new one is not visible until made so.
class FakeCommandBar final : public DispatchStubs<CommandBar>, private FakeReferences {
 public:
  static ComPtr<FakeCommandBar> Create(std::string name, MsoBarPosition position, bool temporary);

  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override { return Increment(); }
  ULONG Release() override { return Decrement(); }

  HRESULT get_Name(BSTR* name) override;
  HRESULT get_Position(MsoBarPosition* position) override;
  HRESULT get_Controls(CommandBarControls** controls) override;
  HRESULT get_Visible(VARIANT_BOOL* visible) override;
  HRESULT put_Visible(VARIANT_BOOL visible) override;

  const std::string& Name() const { return name_; }
  MsoBarPosition Position() const { return position_; }
  bool Visible() const { return visible_; }
  bool Temporary() const { return temporary_; }
  FakeControls& Controls() const { return *controls_.Get(); }

 private:
  FakeCommandBar(std::string name, MsoBarPosition position, bool temporary);
  ~FakeCommandBar() override = default;

  const std::string name_;
  const MsoBarPosition position_;
  const bool temporary_;
  bool visible_ = false;
  const ComPtr<FakeControls> controls_ = FakeControls::Create();
};

// The command bars of the explorer, in the order they were added.
class FakeCommandBars final : public DispatchStubs<_CommandBars>, private FakeReferences {
 public:
  static ComPtr<FakeCommandBars> Create();

  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override { return Increment(); }
  ULONG Release() override { return Decrement(); }

  // Add: a bar called `name` at `position` (msoBarLeft to msoBarBottom; omitted: msoBarTop).
  // A name in use or another position is E_INVALIDARG.
  HRESULT Add(VARIANT name, VARIANT position, VARIANT menuBar, VARIANT temporary,
              CommandBar** bar) override;
  HRESULT get_Count(int* count) override;
  HRESULT get_Item(VARIANT index, CommandBar** bar) override;

  // The bar called `name` (ignoring ASCII case), or null.
  ComPtr<FakeCommandBar> Find(const std::string& name) const;
  const std::vector<ComPtr<FakeCommandBar>>& Bars() const { return bars_; }

 private:
  FakeCommandBars() = default;
  ~FakeCommandBars() override = default;

  std::vector<ComPtr<FakeCommandBar>> bars_;
};

// An explorer without a window: it answers for no IOleWindow.
class FakeExplorer final : public DispatchStubs<_Explorer>, private FakeReferences {
 public:
  static ComPtr<FakeExplorer> Create();

  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override { return Increment(); }
  ULONG Release() override { return Decrement(); }

  // The same collection every time, with a reference.
  HRESULT get_CommandBars(_CommandBars** bars) override;

  FakeCommandBars& CommandBars() const { return *bars_.Get(); }

 private:
  FakeExplorer() = default;
  ~FakeExplorer() override = default;

  const ComPtr<FakeCommandBars> bars_ = FakeCommandBars::Create();
};

// The application object, an event source of DIID_ApplicationEvents. A test serves it with
// RegisterActiveObject(CLSID_OutlookApplication), where the add-in's CoCreateInstance finds it.
class FakeApplication final : public DispatchStubs<_Application>,
                              public IConnectionPointContainer,
                              private FakeReferences {
 public:
  // An application showing `explorer`, or none when it is null.
  static ComPtr<FakeApplication> Create(ComPtr<FakeExplorer> explorer);

  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override { return Increment(); }
  ULONG Release() override { return Decrement(); }

  // The explorer with a reference, or S_OK with null when there is none.
  HRESULT ActiveExplorer(_Explorer** explorer) override;

  HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override;
  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) override;

  // NewMail (DISPID_NEWMAIL), without arguments, to every sink: the first failure, or S_OK.
  HRESULT FireNewMail() { return applicationEvents_.Fire(DISPID_NEWMAIL); }
  // Ends every subscription, to the application's events and to its buttons' clicks.
  void DisconnectSinks();
  std::size_t SinkCount() const { return applicationEvents_.ConnectionCount(); }

  // The explorer, or null.
  FakeExplorer* Explorer() const { return explorer_.Get(); }

 private:
  explicit FakeApplication(ComPtr<FakeExplorer> explorer);
  ~FakeApplication() override = default;

  const ComPtr<FakeExplorer> explorer_;
  ConnectionPointImpl applicationEvents_{this, DIID_ApplicationEvents};
};

#endif  // TESTING_FAKE_HOST_H
