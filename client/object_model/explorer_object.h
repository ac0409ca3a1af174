// ExplorerObject: the mail client's window onto a folder, with its command bars.
//
// An explorer answers for IOleWindow only when it has a window; on a console it has none,
// and the add-in then goes on without an owner window. References: Create gives one reference
// to the caller; the explorer holds its command bar collection.
#ifndef CLIENT_OBJECT_MODEL_EXPLORER_OBJECT_H
#define CLIENT_OBJECT_MODEL_EXPLORER_OBJECT_H

#include "command_bars_object.h"
#include "platform/dispatch_stubs.h"
#include "platform/com_ptr.h"
#include "platform/ole_window.h"
#include "platform/outlook.h"

class ExplorerObject final : public DispatchStubs<_Explorer>, public IOleWindow {
 public:
  // An explorer shown in `window`, or without a window when it is null.
  static ComPtr<ExplorerObject> Create(HWND window = nullptr);

  ExplorerObject(const ExplorerObject&) = delete;
  ExplorerObject& operator=(const ExplorerObject&) = delete;

  // IUnknown: IUnknown, IDispatch and _Explorer give the explorer; IOleWindow only when it
  // has a window (else E_NOINTERFACE).
  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // _Explorer: the same collection every time, with a reference.
  HRESULT get_CommandBars(_CommandBars** bars) override;

  // IOleWindow: the explorer's window. Context-sensitive help is not offered (E_NOTIMPL).
  HRESULT GetWindow(HWND* window) override;
  HRESULT ContextSensitiveHelp(BOOL enter) override;

  CommandBarsObject& CommandBars() const { return *bars_.Get(); }

 private:
  explicit ExplorerObject(HWND window);
  ~ExplorerObject() override = default;

  ULONG references_ = 1;
  const HWND window_;
  const ComPtr<CommandBarsObject> bars_ = CommandBarsObject::Create();
};

#endif  // CLIENT_OBJECT_MODEL_EXPLORER_OBJECT_H
