// Message boxes: the testing handler, and the console's lines and questions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/toolkit.h"
#include "platform/toolkit_testing.h"
#include "toolkit_test_support.h"

namespace {

// Shows the three ways a message box gets its answer: from a testing handler, from a fixed
// negative reply when there is no terminal, or from a line typed on one. The handler test keeps
// the arguments it was given to show how null strings are replaced. The console tests use a fresh
// capture or pseudo terminal for each case, so the text compared comes from a single box.
TEST(MessageBoxTest, TheHandlerSeesEveryBoxAndAnswersIt) {
  struct Box {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
  };
  std::vector<Box> boxes;
  SetMessageBoxHandlerForTesting(
      [&boxes](HWND owner, const std::string& text, const std::string& caption, UINT type) {
        boxes.push_back({owner, text, caption, type});
        return IDYES;
      });
  const HWND owner = CreateMessageWindow([](UINT, WPARAM, LPARAM) { return LRESULT{0}; });
  EXPECT_EQ(MessageBox(owner, "Create it?", "Corvane", MB_YESNO | MB_ICONQUESTION), IDYES);
  // The handler's answer is returned as it is, even IDYES for a box that has only an OK button.
  EXPECT_EQ(MessageBox(nullptr, nullptr, nullptr, MB_OK), IDYES);
  // The handler refers to the local list, so it has to be removed before the list goes out of
  // scope.
  SetMessageBoxHandlerForTesting(nullptr);
  DestroyWindow(owner);

  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].owner, owner);
  EXPECT_EQ(boxes[0].text, "Create it?");
  EXPECT_EQ(boxes[0].caption, "Corvane");
  EXPECT_EQ(boxes[0].type, MB_YESNO | MB_ICONQUESTION);
  EXPECT_EQ(boxes[1].text, "");
  // A null caption is replaced by "Error", whereas a null text becomes empty.
  EXPECT_EQ(boxes[1].caption, "Error");
}

TEST(MessageBoxTest, WithoutATerminalEachBoxIsALineAndQuestionsChangeNothing) {
  struct Case {
    UINT type;
    const char* text;
    int result;
    std::string line;
  };
  const Case cases[] = {
      {MB_OK, "Done", IDOK, "Corvane: Done\n"},
      {MB_OK | MB_ICONERROR, "Failed to open non spam folder", IDOK,
       "error: Corvane: Failed to open non spam folder\n"},
      {MB_OK | MB_ICONWARNING, "Careful", IDOK, "warning: Corvane: Careful\n"},
      {MB_OK | MB_ICONINFORMATION, "Note", IDOK, "Corvane: Note\n"},
      {MB_OK, "two\nlines", IDOK, "Corvane: two lines\n"},
      // A folder name quoted from the mailbox cannot retitle or clear the terminal.
      {MB_OK | MB_ICONERROR, "Failed to open Mailbox/\x1b]0;x\x07\x1b[2J", IDOK,
       "error: Corvane: Failed to open Mailbox/\\x1b]0;x\\x07\\x1b[2J\n"},
      {MB_YESNO | MB_ICONQUESTION, "Create it?", IDNO,
       "Corvane: Create it? [no terminal to ask: answered No]\n"},
      {MB_OKCANCEL, "Go on?", IDCANCEL, "Corvane: Go on? [no terminal to ask: answered Cancel]\n"},
  };
  for (const Case& c : cases) {
    ScopedConsoleCapture console;
    EXPECT_EQ(MessageBox(nullptr, c.text, "Corvane", c.type), c.result) << c.text;
    EXPECT_EQ(console.Output(), c.line);
  }
}

TEST(MessageBoxTest, OnATerminalTheQuestionIsAsked) {
  struct Case {
    UINT type;
    const char* typed;
    int result;
  };
  const Case cases[] = {
      {MB_YESNO, "y\n", IDYES},        {MB_YESNO, " Yes \n", IDYES}, {MB_YESNO, "n\n", IDNO},
      {MB_YESNO, "\n", IDNO},          {MB_YESNO, "yess\n", IDNO},   {MB_OKCANCEL, "Y\n", IDOK},
      {MB_OKCANCEL, "no\n", IDCANCEL},
  };
  for (const Case& c : cases) {
    toolkit_test::PseudoTerminal terminal;
    ASSERT_TRUE(terminal.ok());
    ScopedConsoleCapture capture;
    SetConsoleForTesting(terminal.terminal(), terminal.terminal());
    terminal.Type(c.typed);
    EXPECT_EQ(MessageBox(nullptr, "Create it?", "Corvane", c.type), c.result) << c.typed;
    ResetConsoleForTesting();
    EXPECT_NE(terminal.ReadUntil("[y/N] ").find("Corvane: Create it? [y/N] "), std::string::npos);
  }
}

}  // namespace
