// How a window reaches the CWnd attached to it.
#ifndef PLATFORM_TOOLKIT_WINDOW_OBJECT_H
#define PLATFORM_TOOLKIT_WINDOW_OBJECT_H

#include "platform/window.h"
#include "platform/wnd.h"

namespace toolkit {

struct WindowObjectAccess {
  static LRESULT WindowProc(CWnd& object, UINT message, WPARAM wParam, LPARAM lParam) {
    return object.WindowProc(message, wParam, lParam);
  }
};

// The procedure of a window made for an object: the attached object's WindowProc, or
// DefWindowProc when none is attached.
LRESULT ObjectProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace toolkit

#endif  // PLATFORM_TOOLKIT_WINDOW_OBJECT_H
