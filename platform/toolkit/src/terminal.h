// The console's terminal in raw mode: keys arrive one by one, unechoed.
//
// Only the line discipline changes (no echo, no line editing); Ctrl-C still raises SIGINT.
// The settings from before are put back by LeaveRawMode, and also by the toolkit's signal
// handlers and at exit, so that no way of ending the program leaves the terminal raw.
#ifndef PLATFORM_TOOLKIT_TERMINAL_H
#define PLATFORM_TOOLKIT_TERMINAL_H

namespace toolkit {

// Whether `fd` is a terminal this process may use: not the controlling terminal of a
// background process (which must neither change its terminal's settings nor read from it).
bool IsForegroundTerminal(int fd);

// Puts the terminal `fd` into raw mode; false when it is not a foreground terminal or
// refuses. Entering again while raw is a no-op (true for the same terminal).
bool EnterRawMode(int fd);
void LeaveRawMode();
bool InRawMode();

// Puts back the settings from before raw mode, without forgetting them. Async-signal-safe.
void RestoreTerminalNow();

}  // namespace toolkit

#endif  // PLATFORM_TOOLKIT_TERMINAL_H
