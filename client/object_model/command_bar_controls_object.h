// CommandBarControlsObject: the controls of one command bar, in order. Buttons are the only
// kind of control.
//
// References: Create gives one reference to the caller; the collection holds one on each of
// its buttons.
#ifndef CLIENT_OBJECT_MODEL_COMMAND_BAR_CONTROLS_OBJECT_H
#define CLIENT_OBJECT_MODEL_COMMAND_BAR_CONTROLS_OBJECT_H

#include <string>
#include <vector>

#include "command_bar_button_object.h"
#include "platform/dispatch_stubs.h"
#include "platform/com_ptr.h"
#include "platform/office.h"

class CommandBarControlsObject final : public DispatchStubs<CommandBarControls> {
 public:
  static ComPtr<CommandBarControlsObject> Create();

  CommandBarControlsObject(const CommandBarControlsObject&) = delete;
  CommandBarControlsObject& operator=(const CommandBarControlsObject&) = delete;

  // IUnknown: IUnknown, IDispatch and CommandBarControls.
  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // CommandBarControls.
  //
  // Add: `type` msoControlButton (also when omitted; another type is E_INVALIDARG); `id` and
  // `parameter` are accepted and not used; `before` the 1-based position the new control
  // takes (omitted: the end; outside 1 to Count + 1: E_INVALIDARG); `temporary` (omitted:
  // false). Gives the new button, with a reference, in `*control`.
  HRESULT Add(VARIANT type, VARIANT id, VARIANT parameter, VARIANT before, VARIANT temporary,
              CommandBarControl** control) override;
  HRESULT get_Count(int* count) override;
  // The control at a 1-based position, or the first whose caption equals a string ignoring
  // ASCII case; DISP_E_BADINDEX when there is none.
  HRESULT get_Item(VARIANT index, CommandBarControl** control) override;

  // The first button whose caption equals `caption` ignoring ASCII case, or null.
  ComPtr<CommandBarButtonObject> FindButton(const std::string& caption) const;
  const std::vector<ComPtr<CommandBarButtonObject>>& Buttons() const { return buttons_; }
  // Ends every subscription to the events of every button.
  void DisconnectSinks();

 private:
  CommandBarControlsObject() = default;
  ~CommandBarControlsObject() override = default;

  ULONG references_ = 1;
  std::vector<ComPtr<CommandBarButtonObject>> buttons_;
};

#endif  // CLIENT_OBJECT_MODEL_COMMAND_BAR_CONTROLS_OBJECT_H
