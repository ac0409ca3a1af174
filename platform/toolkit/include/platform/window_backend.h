// Where the toolkit shows windows: on a desktop or on the console.
//
// Chosen once per process, when the first window or message box is shown (a cursor alone
// chooses none; the back end chosen later shows the current one). Automatic:
// the desktop when the desktop back end is installed beside the toolkit and a display is there
// (DISPLAY or WAYLAND_DISPLAY set, or QT_QPA_PLATFORM given, as for Qt's offscreen platform);
// else the console. Headless programs that show no window never load the desktop back end.
#ifndef PLATFORM_WINDOW_BACKEND_H
#define PLATFORM_WINDOW_BACKEND_H

#include "platform/types.h"

enum class WindowBackend { kAutomatic, kConsole, kDesktop };

// Asks for a back end (kDesktop falls back on the console when the desktop cannot be had, with
// one line on standard error saying why). Call before the first window; later calls change
// nothing and return FALSE.
PLATFORM_API BOOL ChooseWindowBackend(WindowBackend choice);
// The back end in use, choosing it now if it has not been chosen: kConsole or kDesktop.
PLATFORM_API WindowBackend CurrentWindowBackend();

#endif  // PLATFORM_WINDOW_BACKEND_H
