// The thread's message queue and the message pump.
//
// Each thread has one queue, made on first use. Messages posted to a window go to the queue of
// the window's thread; messages posted to no window go to the calling thread's. Outside input
// becomes messages when the queue is looked at: the queue polls the input sources registered
// with AddInputSource and runs their callbacks (which may post messages), then answers.
// A quit request (PostQuitMessage) is kept apart and delivered as WM_QUIT only when no
// other posted message is waiting.
#ifndef PLATFORM_MESSAGE_QUEUE_H
#define PLATFORM_MESSAGE_QUEUE_H

#include <functional>

#include "platform/types.h"
#include "platform/window.h"

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// PeekMessage: whether the message found is taken out of the queue.
inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;

// Filters of PeekMessage and GetMessage: `window` null takes messages of every window and of
// none, else those of `window` and its controls (never WM_QUIT); `first` and `last` both 0
// take every message, else those numbered first..last.
//
// PeekMessage never waits: it polls the input sources once and returns FALSE when nothing
// that passes the filter is waiting.
PLATFORM_API BOOL PeekMessage(MSG* message, HWND window, UINT first, UINT last, UINT remove);
// GetMessage waits until a message that passes the filter arrives (a post, an input source
// becoming readable, a signal turned into a message) and removes it. Returns FALSE for
// WM_QUIT, whose wParam is then the exit code; -1 when `message` is null.
PLATFORM_API BOOL GetMessage(MSG* message, HWND window, UINT first, UINT last);

// Turns a WM_KEYDOWN of a key that types a character into a posted WM_CHAR. Returns nonzero
// when it posted one.
PLATFORM_API BOOL TranslateMessage(const MSG* message);
// Hands the message to its window's procedure and returns the procedure's result; 0 for a
// message to no window or to a destroyed one.
PLATFORM_API LRESULT DispatchMessage(const MSG* message);

// Queues a message for `window` (null: the calling thread). Safe from any thread. FALSE when
// the handle names no window.
PLATFORM_API BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Asks the calling thread's loop to end: a WM_QUIT with `exitCode` follows the posted messages.
PLATFORM_API void PostQuitMessage(int exitCode);

// Registers a file descriptor of the calling thread's queue: whenever the queue is looked at
// and `fd` is readable (or at its end, or failed), `onReadable` runs on that thread; it
// should read what is there or remove the source. A descriptor that gets closed without
// removing its source is dropped. Returns the source's id, 0 when `fd` is negative or the
// callback empty.
PLATFORM_API DWORD AddInputSource(int fd, std::function<void()> onReadable);
// Removes a source of the calling thread's queue; FALSE when there is no such source.
PLATFORM_API BOOL RemoveInputSource(DWORD source);

// Makes the calling thread the console's user-interface thread, for programs that run a
// message loop on a terminal (call once, early): SIGTERM becomes a quit request (WM_QUIT,
// exit code 0); SIGINT becomes the Cancel command of the progress dialog (or of the modal
// dialog's form) shown on the console when there is one, else a quit request. A second
// signal arriving before the first was taken from the queue ends the program as the signal
// would have (after restoring the terminal). Without this call, the toolkit changes no
// signal's meaning.
PLATFORM_API void InstallConsoleSignalHandling();

#endif  // PLATFORM_MESSAGE_QUEUE_H
