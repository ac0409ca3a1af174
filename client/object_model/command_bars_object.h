// CommandBarsObject: the command bars of an explorer, in the order they were added.
//
// References: Create gives one reference to the caller; the collection holds one on each bar.
#ifndef CLIENT_OBJECT_MODEL_COMMAND_BARS_OBJECT_H
#define CLIENT_OBJECT_MODEL_COMMAND_BARS_OBJECT_H

#include <string>
#include <vector>

#include "command_bar_object.h"
#include "platform/dispatch_stubs.h"
#include "platform/com_ptr.h"
#include "platform/office.h"

class CommandBarsObject final : public DispatchStubs<_CommandBars> {
 public:
  static ComPtr<CommandBarsObject> Create();

  CommandBarsObject(const CommandBarsObject&) = delete;
  CommandBarsObject& operator=(const CommandBarsObject&) = delete;

  // IUnknown: IUnknown, IDispatch and _CommandBars.
  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // _CommandBars.
  //
  // Add: `name` (omitted: "Custom N", N counting up from 1 to the first name not in use);
  // `position` one of msoBarLeft to msoBarBottom (omitted: msoBarTop); `menuBar` false or
  // omitted (a bar cannot replace the menu bar here: E_NOTIMPL); `temporary` (omitted: false).
  // A name that a bar already has, ignoring ASCII case, or a position outside the range gives
  // E_INVALIDARG. Gives the new bar, with a reference, in `*bar`.
  HRESULT Add(VARIANT name, VARIANT position, VARIANT menuBar, VARIANT temporary,
              CommandBar** bar) override;
  HRESULT get_Count(int* count) override;
  // The bar at a 1-based position, or the bar with a name equal to a string ignoring ASCII
  // case; DISP_E_BADINDEX when there is none.
  HRESULT get_Item(VARIANT index, CommandBar** bar) override;

  // The bar called `name` (ignoring ASCII case), or null.
  ComPtr<CommandBarObject> Find(const std::string& name) const;
  const std::vector<ComPtr<CommandBarObject>>& Bars() const { return bars_; }
  // Ends every subscription to the events of every control of every bar.
  void DisconnectSinks();

 private:
  CommandBarsObject() = default;
  ~CommandBarsObject() override = default;

  std::string UnusedCustomName() const;

  ULONG references_ = 1;
  std::vector<ComPtr<CommandBarObject>> bars_;
};

#endif  // CLIENT_OBJECT_MODEL_COMMAND_BARS_OBJECT_H
