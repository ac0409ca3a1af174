// Message boxes.
#ifndef PLATFORM_MESSAGE_BOX_H
#define PLATFORM_MESSAGE_BOX_H

#include <functional>
#include <string>

#include "platform/types.h"
#include "platform/window.h"

// Buttons (the low four bits of the type).
inline constexpr UINT MB_OK = 0x00000000;
inline constexpr UINT MB_OKCANCEL = 0x00000001;
inline constexpr UINT MB_YESNO = 0x00000004;
// Icons (the next four bits).
inline constexpr UINT MB_ICONERROR = 0x00000010;
inline constexpr UINT MB_ICONQUESTION = 0x00000020;
inline constexpr UINT MB_ICONWARNING = 0x00000030;
inline constexpr UINT MB_ICONINFORMATION = 0x00000040;

// Results besides IDOK and IDCANCEL (window.h).
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Shows `text` under `caption` (null: "Error") with the buttons and icon of `type`, and
// returns the button chosen.
//
// On a console the box is one line on standard error, "<caption>: <text>" (line breaks in the
// text become spaces), led by "error: " for the error icon and "warning: " for the warning
// icon. A question (MB_YESNO, MB_OKCANCEL) is asked on the terminal, "[y/N]", when standard
// input is one (and the program is in the foreground), and read from standard input whatever
// it is while a modal dialog's form is shown there (dialog.h); otherwise the answer that
// changes nothing (IDNO, IDCANCEL) is taken and the line says so. MB_OK returns IDOK.
PLATFORM_API int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// The host's side, for a host that prints the event log's records on the console too
// (event_log.h), where a box that repeats a record would say the same thing twice: on the
// console, a box with only an OK button is first given to `filter`, and is not written when
// it returns false (MessageBox returns IDOK). Questions are always asked. An empty function
// writes every box. Returns the filter it replaces.
using ConsoleMessageBoxFilter =
    std::function<bool(const std::string& caption, const std::string& text, UINT type)>;
PLATFORM_API ConsoleMessageBoxFilter SetConsoleMessageBoxFilter(ConsoleMessageBoxFilter filter);

#endif  // PLATFORM_MESSAGE_BOX_H
