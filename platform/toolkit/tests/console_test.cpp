// The console back end: progress dialogs as lines, raw mode and keys, unshowable windows.
#include <gtest/gtest.h>

#include <string>

#include "backend.h"
#include "platform/toolkit.h"
#include "platform/toolkit_testing.h"
#include "terminal.h"
#include "toolkit_test_support.h"

namespace {

using toolkit_test::DrainQueue;
using toolkit_test::PseudoTerminal;

// WS_VISIBLE makes Create show the dialog at once, so on a terminal the caption "Progress" is
// drawn before a test sets its own. The tests write the status to control 201 and move the bar
// through control 202.
const DialogTemplate kProgressTemplate{
    9,
    0,
    0,
    186,
    74,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE,
    "Progress",
    "MS Shell Dlg",
    8,
    {{ControlKind::kStatic, 201, 7, 7, 172, 8, "", SS_LEFT},
     {ControlKind::kProgressBar, 202, 7, 28, 172, 14, "", PBS_SMOOTH | WS_BORDER},
     {ControlKind::kPushButton, IDCANCEL, 67, 53, 50, 14, "Cancel", WS_TABSTOP}}};

// Tells a cancel by key apart from other ways of hiding the dialog: the flag is set only in
// OnCancel, before the base class hides the window.
class ProgressDialog : public CDialog {
 public:
  CProgressCtrl bar;
  bool cancelled = false;

 protected:
  // Ties the member to control 202 while the dialog is made, so a test can use the bar only after
  // Create has succeeded.
  void DoDataExchange(CDataExchange* exchange) override { DDX_Control(exchange, 202, bar); }
  void OnCancel() override {
    cancelled = true;
    CDialog::OnCancel();
  }
};

class ConsoleTest : public ::testing::Test {
 protected:
  // A message left by an earlier test would otherwise be the first one GetMessage returns in the
  // key test.
  ConsoleTest() { DrainQueue(); }
  ~ConsoleTest() override {
    DrainQueue();
    // A PseudoTerminal is a local of the test body and is already destroyed here, so its
    // descriptor must not stay set as the console for the next test.
    ResetConsoleForTesting();
  }
};

TEST_F(ConsoleTest, WithoutATerminalEachCaptionAndStatusChangeIsALine) {
  ScopedConsoleCapture console;
  ProgressDialog dialog;
  ASSERT_TRUE(dialog.Create(kProgressTemplate));
  EXPECT_TRUE(dialog.IsWindowVisible());

  dialog.SetWindowText("Training Filter");
  dialog.SetDlgItemText(201, "Initializing...");
  dialog.bar.SetRange32(0, 10);
  dialog.bar.StepIt();
  // Repeating the caption and the status prints nothing, and neither did the bar's step above.
  // Only a text that differs from the last one becomes a line.
  dialog.SetWindowText("Training Filter");
  dialog.SetDlgItemText(201, "Initializing...");
  dialog.SetWindowText("Training Filter - 10%");
  // An empty status adds no blank line to the output.
  dialog.SetDlgItemText(201, "");
  dialog.EndDialog(IDCANCEL);
  // EndDialog has hidden the window, so this caption must not reach the output even though the
  // window still exists.
  dialog.SetWindowText("hidden");
  dialog.DestroyWindow();

  EXPECT_EQ(console.Output(), "Training Filter\nInitializing...\nTraining Filter - 10%\n");
}

TEST_F(ConsoleTest, OnATerminalTheDialogIsOneLineRedrawnInPlace) {
  PseudoTerminal terminal;
  ASSERT_TRUE(terminal.ok());
  // The first argument is the input and the second the output; -1 means none. Here only the
  // drawing goes through the terminal.
  SetConsoleForTesting(-1, terminal.terminal());
  ProgressDialog dialog;
  ASSERT_TRUE(dialog.Create(kProgressTemplate));
  dialog.SetWindowText("Training Filter");
  dialog.SetDlgItemText(201, "Working");
  dialog.bar.SetRange32(0, 4);
  dialog.bar.SetPos(2);
  // The live line is erased, the message gets a line of its own, and the progress line is drawn
  // again below it.
  MessageBox(nullptr, "a note", "Corvane", MB_OK);
  // Destroying the dialog ends the live line with a newline, so the next message starts on a fresh
  // line and needs no erasing first.
  dialog.DestroyWindow();
  MessageBox(nullptr, "end", "Corvane", MB_OK);

  // 80 columns: the bar takes a third of the line, 24 cells within its brackets.
  const std::string clear = "\r\033[K";
  const std::string empty = "[" + std::string(24, '.') + "]";
  const std::string half = "[" + std::string(12, '#') + std::string(12, '.') + "]";
  // Setting the range to 0..4 adds no redraw, since the line stays the same. Position 2 of 4 then
  // fills 12 of the 24 cells.
  EXPECT_EQ(terminal.ReadUntil("end\n"),
            clear + "Progress  " + empty +                      //
                clear + "Training Filter  " + empty +           //
                clear + "Training Filter  Working  " + empty +  //
                clear + "Training Filter  Working  " + half +   //
                clear + "Corvane: a note\n" +                   //
                clear + "Training Filter  Working  " + half +   //
                "\n" + "Corvane: end\n");
}

TEST_F(ConsoleTest, ASecondDialogTakesTheLineAndGivesItBack) {
  PseudoTerminal terminal;
  ASSERT_TRUE(terminal.ok());
  SetConsoleForTesting(-1, terminal.terminal());
  ProgressDialog first;
  ASSERT_TRUE(first.Create(kProgressTemplate));
  first.SetWindowText("First");
  ProgressDialog second;
  ASSERT_TRUE(second.Create(kProgressTemplate));
  second.SetWindowText("Second");
  first.SetWindowText("First again");  // not drawn while below
  second.DestroyWindow();
  first.DestroyWindow();
  MessageBox(nullptr, "end", "Corvane", MB_OK);

  const std::string clear = "\r\033[K";
  const std::string bar = "  [" + std::string(24, '.') + "]";
  EXPECT_EQ(terminal.ReadUntil("end\n"),
            clear + "Progress" + bar + clear + "First" + bar + "\n" +  //
                clear + "Progress" + bar + clear + "Second" + bar + "\n" + clear + "First again" +
                bar + "\n" + "Corvane: end\n");
}

TEST_F(ConsoleTest, WindowsThatNeedADesktopFailToBeMade) {
  ScopedConsoleCapture console;
  const DialogTemplate options{
      1,         0,
      0,         200,
      100,       WS_POPUP | WS_VISIBLE,
      "Options", "",
      8,         {{ControlKind::kPushButton, IDOK, 10, 10, 50, 14, "OK", 0}}};
  CDialog modeless;
  EXPECT_FALSE(modeless.Create(options));
  EXPECT_EQ(modeless.m_hWnd, nullptr);

  CDialog modal(kProgressTemplate);
  EXPECT_EQ(modal.DoModal(), -1);
  EXPECT_EQ(console.Output(),
            "Options: cannot be shown on a console; it needs a desktop session.\n"
            "Progress: cannot be shown on a console; it needs a desktop session.\n");
}

TEST_F(ConsoleTest, TheTerminalIsRawWhileTheDialogIsShown) {
  PseudoTerminal terminal;
  ASSERT_TRUE(terminal.ok());
  // Raw mode concerns the input side, so here the terminal is the input and there is no output.
  SetConsoleForTesting(terminal.terminal(), -1);
  ProgressDialog dialog;
  ASSERT_TRUE(terminal.InNormalMode());

  ASSERT_TRUE(dialog.Create(kProgressTemplate));
  EXPECT_FALSE(terminal.InNormalMode());
  // The mode follows whether the dialog is visible, not whether it exists: hiding gives the
  // terminal back and showing takes it again.
  dialog.ShowWindow(SW_HIDE);
  EXPECT_TRUE(terminal.InNormalMode());
  dialog.ShowWindow(SW_SHOW);
  EXPECT_FALSE(terminal.InNormalMode());
  dialog.DestroyWindow();
  EXPECT_TRUE(terminal.InNormalMode());
}

TEST_F(ConsoleTest, WithoutATerminalForInputTheModeIsLeftAlone) {
  ScopedConsoleCapture console;
  ProgressDialog dialog;
  ASSERT_TRUE(dialog.Create(kProgressTemplate));
  // There is no pseudo-terminal to ask here, so the toolkit's own state is checked.
  EXPECT_FALSE(toolkit::InRawMode());
}

TEST_F(ConsoleTest, KeysTypedGoToTheDialogAndEscapeCancelsIt) {
  PseudoTerminal terminal;
  ASSERT_TRUE(terminal.ok());
  SetConsoleForTesting(terminal.terminal(), -1);
  ProgressDialog dialog;
  ASSERT_TRUE(dialog.Create(kProgressTemplate));
  EXPECT_EQ(toolkit::CurrentBackend().InterruptTarget(), dialog.m_hWnd);

  // A lone escape byte with no newline after it. A terminal in its normal mode holds input back
  // until a line is complete, so the key arrives only because the shown dialog made the mode raw.
  terminal.Type("\x1b");
  MSG message{};
  ASSERT_EQ(GetMessage(&message, nullptr, 0, 0), TRUE);
  EXPECT_EQ(message.hwnd, dialog.m_hWnd);
  EXPECT_EQ(message.message, WM_CHAR);
  EXPECT_EQ(message.wParam, 27u);
  // Called directly because no message loop runs here. It turns the escape character into a
  // cancel, which reaches OnCancel and hides the dialog.
  EXPECT_TRUE(dialog.PreTranslateMessage(&message));

  EXPECT_TRUE(dialog.cancelled);
  EXPECT_FALSE(dialog.IsWindowVisible());
  EXPECT_TRUE(terminal.InNormalMode());
  // Hiding is enough to stop being the interrupt target; the dialog has not been destroyed at this
  // point.
  EXPECT_EQ(toolkit::CurrentBackend().InterruptTarget(), nullptr);
}

}  // namespace
