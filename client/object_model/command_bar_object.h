// CommandBarObject: one command bar, with its name, position, visibility and controls.
//
// A new bar is not visible until made so. References: Create gives one reference to the
// caller; the bar holds its controls collection.
#ifndef CLIENT_OBJECT_MODEL_COMMAND_BAR_OBJECT_H
#define CLIENT_OBJECT_MODEL_COMMAND_BAR_OBJECT_H

#include <string>

#include "command_bar_controls_object.h"
#include "platform/dispatch_stubs.h"
#include "platform/com_ptr.h"
#include "platform/office.h"

class CommandBarObject final : public DispatchStubs<CommandBar> {
 public:
  static ComPtr<CommandBarObject> Create(std::string name, MsoBarPosition position, bool temporary);

  CommandBarObject(const CommandBarObject&) = delete;
  CommandBarObject& operator=(const CommandBarObject&) = delete;

  // IUnknown: IUnknown, IDispatch and CommandBar.
  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // CommandBar. get_Name gives a new BSTR the caller frees; get_Controls the same collection
  // every time, with a reference.
  HRESULT get_Name(BSTR* name) override;
  HRESULT get_Position(MsoBarPosition* position) override;
  HRESULT get_Controls(CommandBarControls** controls) override;
  HRESULT get_Visible(VARIANT_BOOL* visible) override;
  HRESULT put_Visible(VARIANT_BOOL visible) override;

  const std::string& Name() const { return name_; }
  MsoBarPosition Position() const { return position_; }
  bool Visible() const { return visible_; }
  bool Temporary() const { return temporary_; }
  CommandBarControlsObject& Controls() const { return *controls_.Get(); }

 private:
  CommandBarObject(std::string name, MsoBarPosition position, bool temporary);
  ~CommandBarObject() override = default;

  ULONG references_ = 1;
  const std::string name_;
  const MsoBarPosition position_;
  const bool temporary_;
  bool visible_ = false;
  const ComPtr<CommandBarControlsObject> controls_ = CommandBarControlsObject::Create();
};

#endif  // CLIENT_OBJECT_MODEL_COMMAND_BAR_OBJECT_H
