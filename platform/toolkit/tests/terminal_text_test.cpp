/*
 * Passes a table of strings through TerminalText and compares the results: control characters and
 * bytes that are not valid UTF-8 come out as \x and two hex digits, everything else unchanged.
 */
#include "platform/terminal_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each byte of a bad sequence is escaped separately: the complete e2 82 ac passes, but cut to e2
// 82 it becomes \xe2\x82. A backslash already in the text is not doubled.
TEST(TerminalTextTest, EscapesWhatATerminalTakesForControlsAndKeepsPrintableText) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"Cheap pills, 50% off!", "Cheap pills, 50% off!"},
      {"C:\\path", "C:\\path"},
      {"\x1b]0;pwned\x07", "\\x1b]0;pwned\\x07"},  // retitles the window
      {"\x1b[2J\x1b[H", "\\x1b[2J\\x1b[H"},        // clears the screen
      {"a\tb\r\nc", "a\\x09b\\x0d\\x0ac"},
      {std::string("nul\0here", 8), "nul\\x00here"},
      {"del\x7f", "del\\x7f"},
      {"Gr\xc3\xbc\xc3\x9f"
       "e \xe2\x82\xac \xf0\x9f\x93\xa7",
       "Gr\xc3\xbc\xc3\x9f"
       "e \xe2\x82\xac \xf0\x9f\x93\xa7"},
      {"\xc2\x9b"
       "2J",
       "\\xc2\\x9b2J"},                  // U+009B, the 8-bit CSI
      {"\xc2\xa0nbsp", "\xc2\xa0nbsp"},  // U+00A0 is printable
      {"latin1 \x9b"
       "2J \xe9t\xe9",
       "latin1 \\x9b2J \\xe9t\\xe9"},
      {"\xc0\xaf \xed\xa0\x80 \xf4\x90\x80\x80", "\\xc0\\xaf \\xed\\xa0\\x80 \\xf4\\x90\\x80\\x80"},
      {"cut \xe2\x82", "cut \\xe2\\x82"},
  };
  for (const auto& c : cases) EXPECT_EQ(TerminalText(c.text), c.shown) << c.shown;
}

}  // namespace
