// Text from outside (a message's subject, sender or tokens, folder names from a mailbox) as it
// may be written to a terminal: its control characters cannot move the cursor, retitle the
// window or clear the screen.
#ifndef PLATFORM_TERMINAL_TEXT_H
#define PLATFORM_TERMINAL_TEXT_H

#include <string>
#include <string_view>

#include "platform/types.h"

// `text` with every byte that a terminal could take as a control written as "\xHH" (two
// lowercase hexadecimal digits, as in "\x1b"): the C0 controls (tabs and line breaks too), DEL,
// the bytes of the C1 controls U+0080 to U+009F, and every byte that is not part of valid
// UTF-8 (a terminal in another character set may take 0x9b for a control). Printable UTF-8
// and the backslash stay as they are.
PLATFORM_API std::string TerminalText(std::string_view text);

#endif  // PLATFORM_TERMINAL_TEXT_H
