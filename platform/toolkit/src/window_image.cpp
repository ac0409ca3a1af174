// The picture of a window, for tests and screenshots: the back end draws it.
#include "backend.h"
#include "platform/toolkit_testing.h"

BOOL SaveWindowImageForTesting(HWND dialog, const std::string& path) {
  // A null window is the message box shown now.
  if (dialog != nullptr && !IsWindow(dialog)) return FALSE;
  return toolkit::CurrentBackend().SaveWindowImage(dialog, path) ? TRUE : FALSE;
}
