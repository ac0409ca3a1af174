// Windows: handles, their text, visibility and enabled state, and the messages they receive.
//
// A window is made by the toolkit (a dialog, a dialog's control, a message window) and named
// by an HWND until DestroyWindow. A handle is never reused; a handle that names no window
// (null, destroyed, made up) makes the calls below fail or answer 0. Every window belongs to
// the thread that made it, and is used on that thread only; PostMessage alone may be called
// from any thread.
#ifndef PLATFORM_WINDOW_H
#define PLATFORM_WINDOW_H

#include <cstdint>
#include <functional>

#include "platform/ole_window.h"
#include "platform/types.h"

inline constexpr BOOL FALSE = 0;
inline constexpr BOOL TRUE = 1;

using UINT = unsigned int;
using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

constexpr WORD LOWORD(std::uintptr_t value) { return static_cast<WORD>(value & 0xFFFF); }
constexpr WORD HIWORD(std::uintptr_t value) { return static_cast<WORD>((value >> 16) & 0xFFFF); }
constexpr WPARAM MAKEWPARAM(WORD low, WORD high) {
  return static_cast<WPARAM>(low) | (static_cast<WPARAM>(high) << 16);
}

// A rectangle in pixels (on a console, in character cells).
struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};

// Window messages.
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_APP = 0x8000;

// Virtual keys of WM_KEYDOWN, and the characters of WM_CHAR that a dialog acts on.
inline constexpr WPARAM VK_RETURN = 0x0D;
inline constexpr WPARAM VK_ESCAPE = 0x1B;

// ShowWindow commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOW = 5;

// The standard commands, as dialog control ids and as dialog results.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// Sends `message` to the window's procedure at once and returns its result; 0 for a handle
// that names no window.
PLATFORM_API LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// What a window does with a message it does not handle itself: WM_CLOSE destroys the window,
// or for a dialog becomes the IDCANCEL command; everything else gives 0.
PLATFORM_API LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Makes a hidden window that only receives messages, sent or posted; `procedure` handles
// them. It is enabled and can own other windows. Null when `procedure` is empty.
using MessageProcedure = std::function<LRESULT(UINT message, WPARAM wParam, LPARAM lParam)>;
PLATFORM_API HWND CreateMessageWindow(MessageProcedure procedure);

// Destroys the window: first the windows it owns, then itself (hidden first, sent WM_DESTROY),
// then its controls, and last sends it WM_NCDESTROY. Its posted messages stay queued and go
// nowhere. FALSE when the handle names no window.
PLATFORM_API BOOL DestroyWindow(HWND window);

PLATFORM_API BOOL IsWindow(HWND window);

// Enables or disables the window for input. Returns nonzero when the window was disabled
// before the call, 0 when it was enabled (or names no window).
PLATFORM_API BOOL EnableWindow(HWND window, BOOL enable);
PLATFORM_API BOOL IsWindowEnabled(HWND window);

// Shows (SW_SHOW, SW_SHOWNORMAL) or hides (SW_HIDE) the window. Returns nonzero when it was
// visible before the call.
PLATFORM_API BOOL ShowWindow(HWND window, int command);
// Nonzero when the window and the windows it sits in are visible.
PLATFORM_API BOOL IsWindowVisible(HWND window);

// A window's text: a dialog's caption, a control's label or content. Null sets "".
PLATFORM_API BOOL SetWindowText(HWND window, LPCSTR text);
// Copies at most `maxCount` - 1 characters and a NUL into `text`; returns how many were
// copied (0 for no window, no buffer or `maxCount` < 1).
PLATFORM_API int GetWindowText(HWND window, LPSTR text, int maxCount);
PLATFORM_API int GetWindowTextLength(HWND window);

// Position and size, in the units of the screen (on a console, character cells).
PLATFORM_API BOOL GetWindowRect(HWND window, RECT* rect);
PLATFORM_API BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);

// The dialog of a control, or the owner of a top-level window; null when there is none.
PLATFORM_API HWND GetParent(HWND window);
// Nonzero when `child` is a control of `parent` (at any depth).
PLATFORM_API BOOL IsChild(HWND parent, HWND child);

// The window that receives the keyboard: SetFocus returns the one that had it before.
PLATFORM_API HWND SetFocus(HWND window);
PLATFORM_API HWND GetFocus();

#endif  // PLATFORM_WINDOW_H
