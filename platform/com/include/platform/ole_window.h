// IOleWindow: the window behind an object, such as the mail client's explorer.
#ifndef PLATFORM_OLE_WINDOW_H
#define PLATFORM_OLE_WINDOW_H

#include "platform/types.h"
#include "platform/unknown.h"

// A window handle: opaque, compared and passed on, never looked into.
struct HWND__;
using HWND = HWND__*;

struct IOleWindow : IUnknown {
  static constexpr IID iid{0x00000114, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

  // The object's window; E_FAIL when it has none.
  virtual HRESULT GetWindow(HWND* window) = 0;
  // Enters (true) or leaves (false) context-sensitive help mode.
  virtual HRESULT ContextSensitiveHelp(BOOL enter) = 0;

 protected:
  ~IOleWindow() = default;
};

inline constexpr const IID& IID_IOleWindow = IOleWindow::iid;

#endif  // PLATFORM_OLE_WINDOW_H
