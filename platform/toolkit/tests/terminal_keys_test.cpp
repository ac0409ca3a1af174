// Bytes read from a raw terminal, as WM_CHAR characters.
#include "terminal_keys.h"

#include <gtest/gtest.h>

#include <vector>

namespace toolkit {
namespace {

TEST(TerminalKeysTest, EscapeEnterAndPlainKeys) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<WPARAM> characters;
  };
  // Escape sequences are swallowed whole: "\x1b[15~q" ends at the tilde and leaves only q, and
  // "\x1bOPx" takes one byte after the O. A cut sequence gives nothing, not even 27, while Escape
  // before any other byte is a character itself.
  const Case cases[] = {
      {"lone Escape", "\x1b", {27}},
      {"Enter as LF", "\n", {13}},
      {"Enter as CR", "\r", {13}},
      {"Backspace", "\x7f", {8}},
      {"letters", "ab", {'a', 'b'}},
      {"arrow key", "\x1b[A", {}},
      {"function key with parameters", "\x1b[15~q", {'q'}},
      {"application key", "\x1bOPx", {'x'}},
      {"Escape twice", "\x1b\x1b", {27, 27}},
      {"Alt and a letter", "\x1bx", {27, 'x'}},
      {"cut sequence", "\x1b[1", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CharactersFromTerminal(c.bytes), c.characters) << c.name;
  }
}

}  // namespace
}  // namespace toolkit
