// CProgressDlg on the console: showing, the percentage in the caption, the pump, cancelling,
// and the owner window.
#include "progress_dlg.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/toolkit.h"
#include "platform/toolkit_testing.h"

namespace {

// Gives each test an owner window that records what reaches it, and a capture of the console
// output. The dialogs are locals of the test bodies, so they are gone before the destructor
// destroys the owner they point to.
class ProgressDlgTest : public ::testing::Test {
 protected:
  ProgressDlgTest() {
    // Messages left in the thread's queue by an earlier test would otherwise be dispatched by this
    // test's first pump.
    DrainQueue();
    owner_ = CreateMessageWindow([this](UINT message, WPARAM wParam, LPARAM) {
      // Records only the kinds of message the tests post themselves. Others, such as those caused
      // by moving or disabling the owner, would upset the exact comparisons.
      if (message >= WM_APP || message == WM_CHAR) ownerReceived_.push_back({message, wParam});
      return LRESULT{0};
    });
  }
  ~ProgressDlgTest() override {
    DrainQueue();
    DestroyWindow(owner_);
  }

  static void DrainQueue() {
    MSG message{};
    // Discards without dispatching, so no window handler runs. PeekMessage returns nonzero for
    // WM_QUIT too, unlike GetMessage, so a leftover quit request is removed and does not end the
    // loop early.
    while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
  }

  static std::string Caption(const CWnd& window) {
    std::string caption;
    window.GetWindowText(caption);
    return caption;
  }

  // The lines the console wrote, each a change of caption or status.
  std::vector<std::string> ConsoleLines() const {
    std::vector<std::string> lines;
    std::istringstream output(console_.Output());
    for (std::string line; std::getline(output, line);) lines.push_back(line);
    return lines;
  }

  struct Received {
    UINT message;
    WPARAM wParam;
    bool operator==(const Received&) const = default;
  };

  // Declared first, so capturing starts before the constructor's body makes the owner and ends
  // after the destructor's body has destroyed it.
  ScopedConsoleCapture console_;
  HWND owner_ = nullptr;
  std::vector<Received> ownerReceived_;
};

TEST_F(ProgressDlgTest, TheConstructorMakesNoWindow) {
  CProgressDlg dialog("Training Filter", owner_);
  EXPECT_EQ(dialog.m_hWnd, nullptr);
  EXPECT_EQ(dialog.m_pOwner, owner_);
  EXPECT_EQ(dialog.m_nDone, 0u);
  EXPECT_FALSE(dialog.m_bCancelled);
  EXPECT_EQ(dialog.m_strTitle, "Training Filter");
  // -1 lies below every real percentage, so a first result of 0% still counts as higher and
  // reaches the caption.
  EXPECT_EQ(dialog.m_nLastPercent, -1);
  dialog.SetStatus("nothing to show");
  EXPECT_TRUE(console_.Output().empty());
}

TEST_F(ProgressDlgTest, ShowMakesTheWindowOverTheDisabledOwner) {
  // A known size at the origin makes the centred position below predictable.
  MoveWindow(owner_, 0, 0, 60, 20, TRUE);
  CProgressDlg dialog("Training Filter", owner_);
  dialog.m_nTotal = 200;
  ASSERT_TRUE(dialog.Show(true));

  EXPECT_TRUE(dialog.IsWindowVisible());
  EXPECT_FALSE(IsWindowEnabled(owner_));
  EXPECT_EQ(Caption(dialog), "Training Filter");
  int lower = -1;
  int upper = -1;
  dialog.m_ctlProgress.GetRange(lower, upper);
  EXPECT_EQ(lower, 0);
  EXPECT_EQ(upper, 200);
  // Steps the bar alone, leaving m_nDone at 0. The call returns the position before the step, so 0
  // followed by a position of 1 proves a step of 1.
  EXPECT_EQ(dialog.m_ctlProgress.StepIt(), 0);
  EXPECT_EQ(dialog.m_ctlProgress.GetPos(), 1);
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog.m_hWnd, IDCANCEL));

  // On a console a dialog unit is a quarter cell across and an eighth down: 47 x 9 cells,
  // centred over the 60 x 20 owner.
  RECT rect{};
  // 186 / 4 = 46.5 and 74 / 8 = 9.25 come out as 47 and 9 cells. Centring gives (60 - 47) / 2 =
  // 6.5 and (20 - 9) / 2 = 5.5, both cut down to whole cells.
  GetWindowRect(dialog.m_hWnd, &rect);
  EXPECT_EQ(rect.left, 6);
  EXPECT_EQ(rect.top, 5);
  EXPECT_EQ(rect.right - rect.left, 47);
  EXPECT_EQ(rect.bottom - rect.top, 9);
}

TEST_F(ProgressDlgTest, WithoutAnOwnerTheDialogIsCentredOnTheScreen) {
  CProgressDlg dialog("Training Filter", nullptr);
  dialog.m_nTotal = 1;
  ASSERT_TRUE(dialog.Show(true));
  RECT rect{};
  GetWindowRect(dialog.m_hWnd, &rect);
  // (80 - 47) / 2 = 16.5 and (24 - 9) / 2 = 7.5, cut down as over an owner.
  EXPECT_EQ(rect.left, 16);  // of 80 x 24 cells, a console's size when it is no terminal
  EXPECT_EQ(rect.top, 7);
}

TEST_F(ProgressDlgTest, WhenTheWindowCannotBeMadeShowChangesNothing) {
  const HWND gone = CreateMessageWindow([](UINT, WPARAM, LPARAM) { return LRESULT{0}; });
  // The handle is now stale, and a window cannot be created with a destroyed window as its owner,
  // which forces Show down its failure path.
  DestroyWindow(gone);
  CProgressDlg dialog("Training Filter", gone);
  dialog.m_nTotal = 10;
  EXPECT_FALSE(dialog.Show(true));
  EXPECT_EQ(dialog.m_hWnd, nullptr);
  EXPECT_EQ(dialog.m_nDone, 0u);
  EXPECT_EQ(dialog.m_nLastPercent, -1);
  dialog.SetStatus("Initializing...");
  EXPECT_TRUE(console_.Output().empty());
}

TEST_F(ProgressDlgTest, TheCaptionShowsEachWholePercentOnce) {
  CProgressDlg dialog("Training Filter", owner_);
  dialog.m_nTotal = 200;
  ASSERT_TRUE(dialog.Show(true));
  // 1 of 200 is 0.5%, truncated to 0, which is above the initial -1 and so is shown.
  dialog.StepIt();
  EXPECT_EQ(Caption(dialog), "Training Filter - 0%");
  dialog.StepIt();
  EXPECT_EQ(Caption(dialog), "Training Filter - 1%");
  for (int step = 3; step <= 200; ++step) dialog.StepIt();
  EXPECT_EQ(Caption(dialog), "Training Filter - 100%");
  EXPECT_EQ(dialog.m_nDone, 200u);
  EXPECT_EQ(dialog.m_ctlProgress.GetPos(), 200);

  // Standard error is no terminal here: one line per caption change.
  std::vector<std::string> expected{"Training Filter"};
  // The title and 0 to 100 make 102 lines from 200 steps, since a step that leaves the whole
  // percentage unchanged writes nothing. Step 58 still gives 28, because 0.29 * 100 falls just
  // short of 29; step 59 brings up 29%.
  for (int percent = 0; percent <= 100; ++percent) {
    expected.push_back("Training Filter - " + std::to_string(percent) + "%");
  }
  EXPECT_EQ(ConsoleLines(), expected);
}

TEST_F(ProgressDlgTest, ThePercentageIsDividedFirstAndTruncated) {
  struct Case {
    std::uint32_t total;
    std::uint32_t steps;
    const char* caption;
  };
  // Multiplying before dividing would give 29 and 57 in the first two rows. The thirds show
  // truncation, as 66.67 would round to 67. 7 of 7 divides to exactly 1, and the rows with more
  // steps than the total show that nothing is clamped at 100.
  const Case cases[] = {
      {100, 29, "Training Filter - 28%"},  // 0.29 * 100 is just below 29
      {100, 57, "Training Filter - 56%"}, {100, 30, "Training Filter - 30%"},
      {3, 1, "Training Filter - 33%"},    {3, 2, "Training Filter - 66%"},
      {7, 7, "Training Filter - 100%"},   {2, 3, "Training Filter - 150%"},
      {2, 4, "Training Filter - 200%"},
  };
  for (const Case& c : cases) {
    // A new dialog for each row, because the highest percentage shown belongs to the object and
    // only rises.
    CProgressDlg dialog("Training Filter", owner_);
    dialog.m_nTotal = c.total;
    ASSERT_TRUE(dialog.Show(true));
    for (std::uint32_t step = 0; step < c.steps; ++step) dialog.StepIt();
    EXPECT_EQ(Caption(dialog), c.caption) << c.steps << " of " << c.total;
  }
}

TEST_F(ProgressDlgTest, ASecondDialogStartsFromZeroPercentAgain) {
  {
    CProgressDlg first("Training Filter", owner_);
    first.m_nTotal = 4;
    ASSERT_TRUE(first.Show(true));
    for (int step = 0; step < 4; ++step) first.StepIt();
    EXPECT_EQ(Caption(first), "Training Filter - 100%");
  }
  CProgressDlg second("Training Filter", owner_);
  second.m_nTotal = 200;
  ASSERT_TRUE(second.Show(true));
  second.StepIt();
  // Were the highest percentage shared between dialogs, 0 would not exceed the first one's 100 and
  // the caption would stay bare.
  EXPECT_EQ(Caption(second), "Training Filter - 0%");
}

TEST_F(ProgressDlgTest, ATotalOfZeroLeavesTheCaption) {
  CProgressDlg dialog("Training Filter", owner_);
  dialog.m_nTotal = 0;
  ASSERT_TRUE(dialog.Show(true));
  for (int step = 0; step < 3; ++step) dialog.StepIt();
  EXPECT_EQ(Caption(dialog), "Training Filter");
  // Steps are still counted; only the percentage, which would need a division by zero, is left
  // out.
  EXPECT_EQ(dialog.m_nDone, 3u);
  EXPECT_EQ(dialog.m_nLastPercent, -1);
}

TEST_F(ProgressDlgTest, SetStatusFillsTheStatusLine) {
  CProgressDlg dialog("Training Filter", owner_);
  dialog.m_nTotal = 10;
  ASSERT_TRUE(dialog.Show(true));
  dialog.SetStatus("Processing Non Spam...");
  char text[64];
  GetWindowText(GetDlgItem(dialog.m_hWnd, IDC_PROGRESS_STATUS), text, sizeof text);
  EXPECT_STREQ(text, "Processing Non Spam...");
  EXPECT_EQ(ConsoleLines(),
            (std::vector<std::string>{"Training Filter", "Processing Non Spam..."}));
}

TEST_F(ProgressDlgTest, APumpDispatchesWhatIsWaitingAndNeverWaits) {
  CProgressDlg dialog("Training Filter", owner_);
  dialog.m_nTotal = 10;
  ASSERT_TRUE(dialog.Show(true));
  dialog.PumpMessages(true);  // nothing waiting: returns

  PostMessage(owner_, WM_APP, 1, 0);
  PostMessage(owner_, WM_APP + 1, 2, 0);
  // An ordinary character must reach its window even with escapeCancels on, which takes only
  // Escape.
  PostMessage(owner_, WM_CHAR, 'x', 0);
  dialog.PumpMessages(true);
  EXPECT_EQ(ownerReceived_, (std::vector<Received>{{WM_APP, 1}, {WM_APP + 1, 2}, {WM_CHAR, 'x'}}));
  MSG message{};
  EXPECT_FALSE(PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_FALSE(dialog.m_bCancelled);
}

TEST_F(ProgressDlgTest, APumpAfterACancelReturnsAtOnce) {
  CProgressDlg dialog("Training Filter", owner_);
  dialog.m_nTotal = 10;
  ASSERT_TRUE(dialog.Show(true));
  // SendMessage runs the click handler before it returns, so the dialog is already cancelled when
  // the pump is first called.
  SendMessage(GetDlgItem(dialog.m_hWnd, IDCANCEL), BM_CLICK, 0, 0);
  ASSERT_TRUE(dialog.m_bCancelled);

  PostMessage(owner_, WM_APP, 0, 0);
  dialog.PumpMessages(true);
  EXPECT_TRUE(ownerReceived_.empty());
  MSG message{};
  EXPECT_TRUE(PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE));
}

TEST_F(ProgressDlgTest, AQuitRequestEndsThePumpAndIsPostedAgain) {
  CProgressDlg dialog("Training Filter", owner_);
  dialog.m_nTotal = 10;
  ASSERT_TRUE(dialog.Show(true));
  PostMessage(owner_, WM_APP, 0, 0);
  // The exit code 4 differs from the 0 expected below, which tells a request posted again by the
  // pump from one it merely left in the queue.
  PostQuitMessage(4);
  dialog.PumpMessages(true);

  EXPECT_EQ(ownerReceived_, (std::vector<Received>{{WM_APP, 0}}));
  EXPECT_FALSE(dialog.m_bCancelled);
  EXPECT_TRUE(dialog.IsWindowVisible());
  MSG message{};
  // GetMessage returns FALSE only for WM_QUIT. It waits on an empty queue, so a pump that
  // swallowed the request would hang the test here instead of failing it.
  ASSERT_EQ(GetMessage(&message, nullptr, 0, 0), FALSE);
  EXPECT_EQ(message.wParam, 0u);
}

TEST_F(ProgressDlgTest, EveryWayOfCancellingCancelsAndHidesTheDialog) {
  struct Case {
    const char* name;
    bool escapeCancels;
    bool toOwner;  // else to the dialog
    UINT message;
    WPARAM wParam;
  };
  // The first two rows rely on the pump's own Escape check, the second with the character
  // addressed to the owner. The rest turn that check off, so the cancel has to come through the
  // dialog's own handling of keys, close box and command.
  const Case cases[] = {
      {"Escape, as the pump asks", true, false, WM_CHAR, VK_ESCAPE},
      {"Escape for any window, as the pump asks", true, true, WM_CHAR, VK_ESCAPE},
      {"Escape, by the dialog's own keys", false, false, WM_CHAR, VK_ESCAPE},
      {"the Escape key", false, false, WM_KEYDOWN, VK_ESCAPE},
      {"Enter on the focused Cancel button", false, false, WM_CHAR, VK_RETURN},
      {"the close box", false, false, WM_CLOSE, 0},
      {"the Cancel command (Ctrl-C on a console)", false, false, WM_COMMAND,
       MAKEWPARAM(IDCANCEL, BN_CLICKED)},
  };
  for (const Case& c : cases) {
    CProgressDlg dialog("Training Filter", owner_);
    dialog.m_nTotal = 10;
    ASSERT_TRUE(dialog.Show(true));
    PostMessage(c.toOwner ? owner_ : dialog.m_hWnd, c.message, c.wParam, 0);
    // Queued behind the cancelling message, as a marker of where the pump stopped.
    PostMessage(owner_, WM_APP, 0, 0);
    dialog.PumpMessages(c.escapeCancels);

    EXPECT_TRUE(dialog.m_bCancelled) << c.name;
    EXPECT_FALSE(dialog.IsWindowVisible()) << c.name;
    // Cancelling only hides the window; the handle stays valid until the object is destroyed.
    EXPECT_TRUE(IsWindow(dialog.m_hWnd)) << c.name;
    // The pump stops at the cancel: the message after it still waits.
    MSG message{};
    // PM_REMOVE also takes the marker out, so the next row starts with an empty queue.
    ASSERT_TRUE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) << c.name;
    EXPECT_EQ(message.message, WM_APP) << c.name;
    ownerReceived_.clear();
  }
}

TEST_F(ProgressDlgTest, EscapeForAnotherWindowIsItsOwnWithoutEscapeCancels) {
  CProgressDlg dialog("Training Filter", owner_);
  dialog.m_nTotal = 10;
  ASSERT_TRUE(dialog.Show(true));
  PostMessage(owner_, WM_CHAR, VK_ESCAPE, 0);
  // The same message cancels in the table above when escapeCancels is true; here it is dispatched
  // to the owner like any other character.
  dialog.PumpMessages(false);
  EXPECT_FALSE(dialog.m_bCancelled);
  EXPECT_EQ(ownerReceived_, (std::vector<Received>{{WM_CHAR, VK_ESCAPE}}));
}

TEST_F(ProgressDlgTest, TheOwnerIsEnabledWhenTheDialogGoes) {
  for (const bool disableOwner : {true, false}) {
    HWND window = nullptr;
    {
      CProgressDlg dialog("Training Filter", owner_);
      dialog.m_nTotal = 10;
      ASSERT_TRUE(dialog.Show(disableOwner));
      window = dialog.m_hWnd;
      // Checked before the owner is disabled by hand, so it reflects what Show did with its
      // argument.
      EXPECT_EQ(IsWindowEnabled(owner_) == FALSE, disableOwner);
      EnableWindow(owner_, FALSE);  // disabled by someone, the destructor enables it anyway
    }
    EXPECT_TRUE(IsWindowEnabled(owner_));
    EXPECT_FALSE(IsWindow(window));
  }
  // Leaves scope without being shown, so the destructor also runs with no window to destroy.
  CProgressDlg unshown("Training Filter", owner_);
}

TEST_F(ProgressDlgTest, ACancelledDialogIsDestroyedWithTheObject) {
  HWND window = nullptr;
  {
    CProgressDlg dialog("Training Filter", nullptr);
    dialog.m_nTotal = 10;
    ASSERT_TRUE(dialog.Show(true));
    // Copied out because the dialog object is gone by the time the handle is checked.
    window = dialog.m_hWnd;
    PostMessage(window, WM_CLOSE, 0, 0);
    dialog.PumpMessages(true);
    ASSERT_TRUE(dialog.m_bCancelled);
  }
  EXPECT_FALSE(IsWindow(window));
}

}  // namespace
