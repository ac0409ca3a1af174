// The choice of back end (window_backend.h), and the desktop back end's library.
#ifndef PLATFORM_TOOLKIT_BACKEND_CHOICE_H
#define PLATFORM_TOOLKIT_BACKEND_CHOICE_H

#include <memory>
#include <string>

#include "backend.h"

namespace toolkit {

// The back end if one has been chosen, else null (choosing none).
Backend* ChosenBackend();

// Forgets the chosen back end and the choice asked for (ChooseWindowBackend). For tests.
void ResetBackendChoiceForTesting();

// The desktop back end: a library of its own, `libcorvane-toolkit-qt.so` beside the
// toolkit's library, whose entry point
//   extern "C" toolkit::Backend* CorvaneCreateDesktopBackend();
// makes the back end (null when it cannot start, e.g. no display can be opened). The library
// is loaded only when the back end is chosen, and never unloaded.
inline constexpr const char* kDesktopBackendLibrary = "libcorvane-toolkit-qt.so";
inline constexpr const char* kDesktopBackendEntry = "CorvaneCreateDesktopBackend";

// Where the desktop back end's library is looked for: beside the file that holds the toolkit.
std::string DesktopBackendPath();
// Looks for it at `path` instead (empty: beside the toolkit again). For tests.
void SetDesktopBackendPathForTesting(const std::string& path);
// Whether a display is there: DISPLAY or WAYLAND_DISPLAY set and not empty, or
// QT_QPA_PLATFORM given.
bool DisplayPresent();
// Loads the library at `path` and makes its back end; null with the reason in `why` when the
// library cannot be loaded, has no entry point, or makes no back end.
std::unique_ptr<Backend> LoadDesktopBackend(const std::string& path, std::string* why);

}  // namespace toolkit

#endif  // PLATFORM_TOOLKIT_BACKEND_CHOICE_H
