// CommandBarButtonObject: a button on a command bar, with the Click event.
//
// Every property is stored as set and read back unchanged; a new button is visible and
// enabled, has the style msoButtonAutomatic, FaceId 0 and empty caption, tooltip and tag.
// The button is an event source (IConnectionPointContainer) with one connection point, for
// DIID__CommandBarButtonEvents; Click delivers the event to the subscribed sinks.
//
// References: Create gives one reference to the caller. The button holds each subscribed sink
// until it unsubscribes or DisconnectSinks runs; since an add-in's sink usually holds the
// button in turn, the host calls DisconnectSinks at shutdown to break that cycle.
#ifndef CLIENT_OBJECT_MODEL_COMMAND_BAR_BUTTON_OBJECT_H
#define CLIENT_OBJECT_MODEL_COMMAND_BAR_BUTTON_OBJECT_H

#include <string>

#include "platform/dispatch_stubs.h"
#include "platform/com_ptr.h"
#include "platform/connection_point.h"
#include "platform/office.h"

class CommandBarButtonObject final : public DispatchStubs<CommandBarButton>,
                                     public IConnectionPointContainer {
 public:
  // A new button; `temporary` records whether it goes away with the client (all of ours do).
  static ComPtr<CommandBarButtonObject> Create(bool temporary);

  CommandBarButtonObject(const CommandBarButtonObject&) = delete;
  CommandBarButtonObject& operator=(const CommandBarButtonObject&) = delete;

  // IUnknown. IUnknown, IDispatch, CommandBarControl and CommandBarButton give the button
  // itself (its identity); IConnectionPointContainer the event source.
  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // CommandBarButton. The getters fail with E_POINTER for a null out argument; string
  // getters give a new BSTR the caller frees, string setters copy the caller's.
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

  // IConnectionPointContainer: the point for DIID__CommandBarButtonEvents, or
  // CONNECT_E_NOCONNECTION. Enumeration is not offered (E_NOTIMPL).
  HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override;
  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) override;

  // Clicks the button as a user would: fires Click (DISPID_CLICK) to every sink with two
  // arguments, Ctrl (VT_DISPATCH, the button) and CancelDefault (VT_BYREF | VT_BOOL, pointing
  // at a VARIANT_BOOL that starts false). `*cancelDefault`, when given, receives what the sinks
  // left there. Returns the first failure of a sink, or S_OK. A disabled button cannot be
  // clicked: nothing is fired and the result is S_FALSE.
  HRESULT Click(bool* cancelDefault = nullptr);

  // Ends every subscription to the button's events.
  void DisconnectSinks();

  const std::string& Caption() const { return caption_; }
  const std::string& TooltipText() const { return tooltipText_; }
  const std::string& Tag() const { return tag_; }
  MsoButtonStyle Style() const { return style_; }
  int FaceId() const { return faceId_; }
  bool Visible() const { return visible_; }
  bool Enabled() const { return enabled_; }
  bool Temporary() const { return temporary_; }
  std::size_t SinkCount() const { return clickEvents_.ConnectionCount(); }

 private:
  explicit CommandBarButtonObject(bool temporary);
  ~CommandBarButtonObject() override = default;

  ULONG references_ = 1;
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

#endif  // CLIENT_OBJECT_MODEL_COMMAND_BAR_BUTTON_OBJECT_H
