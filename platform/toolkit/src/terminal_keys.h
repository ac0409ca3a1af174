// Keys read from a terminal in raw mode, as the characters of WM_CHAR.
#ifndef PLATFORM_TOOLKIT_TERMINAL_KEYS_H
#define PLATFORM_TOOLKIT_TERMINAL_KEYS_H

#include <string_view>
#include <vector>

#include "platform/window.h"

namespace toolkit {

// The characters that `bytes` (one read) type. A lone ESC is the Escape key (27); an escape
// sequence (ESC '[' ... final byte, ESC 'O' x: arrows, function keys) types nothing. Enter
// (CR or LF) is 13 and Backspace (DEL) is 8; every other byte is itself.
std::vector<WPARAM> CharactersFromTerminal(std::string_view bytes);

}  // namespace toolkit

#endif  // PLATFORM_TOOLKIT_TERMINAL_KEYS_H
