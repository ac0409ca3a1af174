// The mouse cursor: the arrow and the wait (hourglass) cursor.
#ifndef PLATFORM_CURSOR_H
#define PLATFORM_CURSOR_H

#include "platform/types.h"

struct HCURSOR__;
using HCURSOR = HCURSOR__*;

// The system cursors.
inline constexpr int IDC_ARROW = 32512;
inline constexpr int IDC_WAIT = 32514;

// The system cursor `id` when `instance` is null; null for an unknown id or a non-null
// instance (there are no cursor resources).
PLATFORM_API HCURSOR LoadCursor(void* instance, int id);

// Makes `cursor` the current cursor (null: none) and returns the one it replaced. The first
// current cursor is the arrow. A console accepts it and shows nothing. Setting it chooses no
// back end (window_backend.h): a desktop's shows it once a window has chosen the desktop.
PLATFORM_API HCURSOR SetCursor(HCURSOR cursor);
PLATFORM_API HCURSOR GetCursor();

#endif  // PLATFORM_CURSOR_H
