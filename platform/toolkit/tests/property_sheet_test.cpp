// Property sheets: the sheet's window, first display, leaving a page, commit, Apply and
// Cancel, driven as the user would through the dialog-shown hook.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/toolkit.h"
#include "platform/toolkit_testing.h"
#include "toolkit_test_support.h"

namespace {

using toolkit_test::DrainQueue;
using toolkit_test::ScopedFakeBackend;
using toolkit_test::Script;

constexpr int kNumber = 100;

// Sizes are in dialog units. The caption serves as the tab's text and as the prefix of the page's
// log entries, so each page needs its own.
DialogTemplate PageTemplate(const char* caption, int width, int height) {
  return {200,
          0,
          0,
          width,
          height,
          WS_CHILD | WS_CAPTION | DS_CONTROL,
          caption,
          "MS Shell Dlg",
          8,
          {{ControlKind::kStatic, -1, 7, 7, 50, 8, "Number:", SS_LEFT},
           {ControlKind::kEdit, kNumber, 60, 5, 40, 14, "", WS_TABSTOP | WS_BORDER}}};
}

// A page with one number field, that logs its handlers into a log shared by the pages.
class LoggingPage : public CPropertyPage {
 public:
  // The log is held by reference, so it must outlive the page.
  LoggingPage(const DialogTemplate& pageTemplate, std::vector<std::string>& log)
      : CPropertyPage(pageTemplate), log_(log) {}

  // 5 lies within the accepted 1 to 10, so an untouched page passes validation. The 0 in
  // `committed` lies outside it and therefore means that nothing was committed yet.
  std::uint32_t number = 5;
  std::uint32_t committed = 0;
  bool refuseApply = false;

  BOOL OnSetActive() override {
    Log("active");
    return CPropertyPage::OnSetActive();
  }
  // The base class goes first because it reads and checks the field. A failed check shows its
  // warning during that call, so the log has the box before "stay".
  BOOL OnKillActive() override {
    const BOOL result = CPropertyPage::OnKillActive();
    Log(result ? "leave" : "stay");
    return result;
  }
  // A refusal returns before the base class is called, so OnOK is not reached and `committed`
  // keeps its value. Otherwise the base class leads on to OnOK, which logs "commit".
  BOOL OnApply() override {
    if (refuseApply) {
      Log("refuse");
      return FALSE;
    }
    return CPropertyPage::OnApply();
  }
  void OnOK() override {
    Log("commit");
    // `number` was already read from the field and checked when OnKillActive ran, so it can be
    // copied without another look at the control.
    committed = number;
  }
  void OnCancel() override { Log("cancel"); }

 protected:
  BOOL OnInitDialog() override {
    Log("init");
    return CPropertyPage::OnInitDialog();
  }
  void DoDataExchange(CDataExchange* exchange) override {
    DDX_Text(exchange, kNumber, number);
    // Must follow the DDX_Text for the same field, since it checks the value just exchanged: 11 or
    // 0 fails, 7 passes.
    DDV_MinMaxUInt(exchange, number, 1, 10);
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    // The notification code is in the high word of wParam. Marking the page as modified is what
    // enables the sheet's Apply button.
    if (HIWORD(wParam) == EN_CHANGE) SetModified();
    return CPropertyPage::OnCommand(wParam, lParam);
  }

 private:
  // PageTemplate() is the accessor inherited from the page class, which hides the free function of
  // the same name here.
  void Log(const std::string& event) { log_.push_back(PageTemplate().caption + " " + event); }
  std::vector<std::string>& log_;
};

class PropertySheetTest : public ::testing::Test {
 protected:
  PropertySheetTest()
      : firstTemplate_(PageTemplate("First", 200, 100)),
        secondTemplate_(PageTemplate("Second", 150, 140)),
        thirdTemplate_(PageTemplate("Third", 100, 50)),
        first_(firstTemplate_, log_),
        second_(secondTemplate_, log_),
        third_(thirdTemplate_, log_) {
    // The queue belongs to the thread and outlives a test, so messages left by an earlier test
    // would otherwise be handled by this one's sheet.
    DrainQueue();
    // Puts validation warnings into the same log as the pages' handlers, so a test can check their
    // order. Returning IDOK at once keeps the test from waiting for a user.
    SetMessageBoxHandlerForTesting(
        [this](HWND, const std::string& text, const std::string& caption, UINT) {
          log_.push_back("box " + caption + ": " + text);
          return IDOK;
        });
  }
  ~PropertySheetTest() override {
    // Both handlers capture objects of this test, so they must be gone before the next test shows
    // a dialog or a box.
    SetDialogShownHookForTesting(nullptr);
    SetMessageBoxHandlerForTesting(nullptr);
    DrainQueue();
  }

  // Runs the sheet with `drive` as the user, who acts on the shown sheet.
  INT_PTR Run(CPropertySheet& sheet, const std::function<void(HWND)>& drive) {
    // DoModal calls the hook once the sheet is shown. What `drive` checks directly sees that first
    // state; the user actions it posts are handled after it returns, in the order posted.
    SetDialogShownHookForTesting([&](HWND dialog) {
      shown_.push_back(dialog);
      drive(dialog);
    });
    return sheet.DoModal();
  }

  static HWND Button(HWND sheet, int id) { return GetDlgItem(sheet, id); }
  static HWND Tab(HWND sheet) { return GetDlgItem(sheet, AFX_IDC_TAB_CONTROL); }
  static HWND Field(CPropertyPage& page) { return GetDlgItem(page.m_hWnd, kNumber); }

  ScopedFakeBackend backend_;
  std::vector<std::string> log_;
  std::vector<HWND> shown_;
  // The templates and log_ are declared before the pages because the pages are constructed from
  // them.
  DialogTemplate firstTemplate_;
  DialogTemplate secondTemplate_;
  DialogTemplate thirdTemplate_;
  LoggingPage first_;
  LoggingPage second_;
  LoggingPage third_;
};

TEST_F(PropertySheetTest, TheSheetHasTabsButtonsAndRoomForTheLargestPage) {
  CPropertySheet sheet("Corvane Configuration");
  sheet.AddPage(&first_);
  sheet.AddPage(&second_);
  EXPECT_EQ(sheet.GetPageCount(), 2);
  EXPECT_EQ(sheet.GetPage(1), &second_);
  EXPECT_EQ(sheet.GetPage(2), nullptr);
  Script script;
  const INT_PTR result = Run(sheet, [&](HWND dialog) {
    char caption[64];
    GetWindowText(dialog, caption, sizeof caption);
    EXPECT_STREQ(caption, "Corvane Configuration");
    const HWND tab = Tab(dialog);
    EXPECT_EQ(SendMessage(tab, TCM_GETITEMCOUNT, 0, 0), 2);
    std::string text;
    SendMessage(tab, TCM_GETITEMTEXT, 1, reinterpret_cast<LPARAM>(&text));
    EXPECT_EQ(text, "Second");
    EXPECT_EQ(SendMessage(tab, TCM_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(sheet.GetActivePage(), &first_);
    EXPECT_EQ(GetParent(first_.m_hWnd), dialog);
    // Only the selected page has a window at this point; the second gets its own at the tab switch
    // below.
    EXPECT_EQ(second_.m_hWnd, nullptr) << "made when first displayed";
    EXPECT_TRUE(IsWindowVisible(first_.m_hWnd));
    EXPECT_EQ(GetFocus(), Field(first_));
    EXPECT_FALSE(IsWindowEnabled(Button(dialog, ID_APPLY_NOW)));
    for (const int id : {IDOK, IDCANCEL, ID_APPLY_NOW}) {
      EXPECT_NE(Button(dialog, id), nullptr) << id;
    }

    // The page sits in the tab's display area; the display area holds the largest page.
    RECT area{};
    GetWindowRect(tab, &area);
    // With FALSE, the message turns the tab control's window rectangle, in place, into the area
    // left for a page.
    SendMessage(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    RECT page{};
    GetWindowRect(first_.m_hWnd, &page);
    EXPECT_EQ(page.left, area.left);
    EXPECT_EQ(page.top, area.top);
    // The largest width and the largest height come from different pages: 200 from the first and
    // 140 from the second. MapDialogRect turns these dialog units into pixels so that they can be
    // compared with the area.
    RECT largest{0, 0, 200, 140};
    MapDialogRect(dialog, &largest);
    EXPECT_GE(area.right - area.left, largest.right);
    EXPECT_GE(area.bottom - area.top, largest.bottom);
    RECT ok{};
    GetWindowRect(Button(dialog, IDOK), &ok);
    RECT whole{};
    GetWindowRect(dialog, &whole);
    EXPECT_GT(ok.top, area.bottom);
    EXPECT_LE(ok.bottom, whole.bottom - whole.top);

    UserSelectTab(tab, 1);
    // Runs between the two posted tab switches, so it sees the second page selected. `dialog` is
    // captured by value because the hook's parameter no longer exists by then.
    script.Then([&, dialog] {
      EXPECT_FALSE(IsWindowVisible(first_.m_hWnd));
      EXPECT_TRUE(IsWindowVisible(second_.m_hWnd));
      EXPECT_EQ(sheet.GetActiveIndex(), 1);
    });
    UserSelectTab(tab, 0);
    UserClose(dialog);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(shown_.size(), 1u);
  EXPECT_FALSE(IsWindow(shown_[0]));
  EXPECT_EQ(first_.m_hWnd, nullptr) << "the pages' windows go with the sheet";
  EXPECT_EQ(first_.GetParentSheet(), nullptr);
  // Going back to the first page logs "active" without a second "init", as its window was only
  // hidden. Cancel reaches both created pages in tab order and asks neither to leave, so nothing
  // is validated.
  EXPECT_EQ(log_, (std::vector<std::string>{"First init", "First active", "First leave",
                                            "Second init", "Second active", "Second leave",
                                            "First active", "First cancel", "Second cancel"}));
}

TEST_F(PropertySheetTest, OkCommitsEveryDisplayedPageInTabOrderAndNoOther) {
  CPropertySheet sheet("Sheet");
  sheet.AddPage(&first_);
  sheet.AddPage(&second_);
  sheet.AddPage(&third_);
  const INT_PTR result = Run(sheet, [&](HWND dialog) {
    // Skips the second page, which therefore never gets a window and is missing from the log
    // below.
    UserSelectTab(Tab(dialog), 2);
    UserClick(Button(dialog, IDOK));
  });
  EXPECT_EQ(result, IDOK);
  // OK first lets the selected page validate ("Third leave") and then commits in tab order, so the
  // first page commits before the selected third.
  EXPECT_EQ(log_, (std::vector<std::string>{"First init", "First active", "First leave",
                                            "Third init", "Third active", "Third leave",
                                            "First commit", "Third commit"}));
  EXPECT_EQ(third_.committed, 5u) << "committed though nothing was edited";
}

TEST_F(PropertySheetTest, AnInvalidFieldBlocksTabSwitchOkAndApplyUntilCorrected) {
  CPropertySheet sheet("Sheet");
  sheet.AddPage(&first_);
  sheet.AddPage(&second_);
  Script script;
  const INT_PTR result = Run(sheet, [&](HWND dialog) {
    // 11 is one above the maximum. The edit still enables Apply, since a change marks the page
    // before anything is validated.
    UserEditText(Field(first_), "11");
    script.Then([&, dialog] { EXPECT_TRUE(IsWindowEnabled(Button(dialog, ID_APPLY_NOW))); });
    UserSelectTab(Tab(dialog), 1);
    UserClick(Button(dialog, ID_APPLY_NOW));
    UserKey(dialog, VK_RETURN);  // OK, the default button
    script.Then([&, dialog] {
      EXPECT_EQ(sheet.GetActivePage(), &first_);
      // The tab control's own selection has to agree with the sheet's active page after the
      // refused switch.
      EXPECT_EQ(SendMessage(Tab(dialog), TCM_GETCURSEL, 0, 0), 0);
      EXPECT_EQ(GetFocus(), Field(first_));
      EXPECT_EQ(first_.committed, 0u);
      EXPECT_TRUE(IsWindow(dialog));
    });
    UserEditText(Field(first_), "7");
    UserClick(Button(dialog, ID_APPLY_NOW));
    script.Then([&, dialog] {
      EXPECT_EQ(first_.committed, 7u);
      EXPECT_FALSE(IsWindowEnabled(Button(dialog, ID_APPLY_NOW))) << "Apply clears the marks";
      EXPECT_FALSE(first_.IsModified());
    });
    UserClick(Button(dialog, IDCANCEL));
  });
  EXPECT_EQ(result, IDCANCEL) << "Apply then Cancel is still Cancel";
  EXPECT_EQ(first_.committed, 7u) << "and keeps what Apply committed";
  const std::string warning = "box Sheet: Please enter a whole number between 1 and 10.";
  // The three warnings belong to the tab switch, Apply and Return, each stopped by OnKillActive.
  // The successful Apply also logs "leave", because that call does the validation, but the page
  // stays selected and gets no new "active".
  EXPECT_EQ(log_, (std::vector<std::string>{"First init", "First active", warning, "First stay",
                                            warning, "First stay", warning, "First stay",
                                            "First leave", "First commit", "First cancel"}));
}

TEST_F(PropertySheetTest, APageThatRefusesItsCommitIsSelectedAndTheSheetStaysOpen) {
  // The last argument is the zero-based index of the page to select first. It is given before any
  // page has been added.
  CPropertySheet sheet("Sheet", nullptr, 1);
  sheet.AddPage(&first_);
  sheet.AddPage(&second_);
  first_.refuseApply = true;
  Script script;
  const INT_PTR result = Run(sheet, [&](HWND dialog) {
    EXPECT_EQ(sheet.GetActivePage(), &second_) << "the page asked for is selected first";
    // Displays the first page so that it takes part in the commit, then returns to the second, so
    // that the refusal has to change the selection.
    UserSelectTab(Tab(dialog), 0);
    UserSelectTab(Tab(dialog), 1);
    UserClick(Button(dialog, IDOK));
    script.Then([&, dialog] {
      EXPECT_TRUE(IsWindow(dialog));
      EXPECT_EQ(sheet.GetActivePage(), &first_);
      EXPECT_EQ(SendMessage(Tab(dialog), TCM_GETCURSEL, 0, 0), 0);
      first_.refuseApply = false;
    });
    UserClick(Button(dialog, IDOK));
  });
  EXPECT_EQ(result, IDOK);
  // On the first OK the second page leaves, the first refuses, and the second's commit is not
  // tried. The first page is then activated without a new "init". The second OK validates that
  // page and commits both in tab order.
  EXPECT_EQ(log_, (std::vector<std::string>{
                      "Second init", "Second active", "Second leave", "First init", "First active",
                      "First leave", "Second active", "Second leave", "First refuse",
                      "First active", "First leave", "First commit", "Second commit"}));
}

TEST_F(PropertySheetTest, SetActivePageAsksTheSelectedPageToLetGo) {
  CPropertySheet sheet("Sheet");
  sheet.AddPage(&first_);
  sheet.AddPage(&second_);
  Run(sheet, [&](HWND dialog) {
    // Works at once instead of being posted, so the results can be checked on the next lines. 0 is
    // below the minimum of 1, so the page refuses to leave.
    SetWindowText(Field(first_), "0");
    EXPECT_FALSE(sheet.SetActivePage(1));
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    SetWindowText(Field(first_), "3");
    EXPECT_TRUE(sheet.SetActivePage(1));
    EXPECT_FALSE(sheet.SetActivePage(1)) << "no change";
    // Out of range, as two pages have indexes 0 and 1; the selection stays where it was.
    EXPECT_FALSE(sheet.SetActivePage(5));
    EXPECT_EQ(SendMessage(Tab(dialog), TCM_GETCURSEL, 0, 0), 1);
    UserKey(dialog, VK_ESCAPE);
  });
  // The page switch had already read 3 into the member, and Cancel does not put the earlier 5
  // back.
  EXPECT_EQ(first_.number, 3u);
}

TEST_F(PropertySheetTest, TheOwnerIsDisabledWhileTheSheetIsOpen) {
  CDialog owner;
  const DialogTemplate ownerTemplate{1, 0, 0, 50, 50, WS_POPUP, "Owner", "MS Shell Dlg", 8, {}};
  ASSERT_TRUE(owner.Create(ownerTemplate));
  CPropertySheet sheet("Sheet", owner.m_hWnd);
  sheet.AddPage(&first_);
  Run(sheet, [&](HWND dialog) {
    // Has to be checked inside the hook, because DoModal returns only after the sheet has closed
    // and the owner is enabled again.
    EXPECT_FALSE(owner.IsWindowEnabled());
    EXPECT_EQ(GetParent(dialog), owner.m_hWnd);
    UserClick(Button(dialog, IDCANCEL));
  });
  EXPECT_TRUE(owner.IsWindowEnabled());
}

TEST_F(PropertySheetTest, ASheetWithoutPagesOrWithoutADisplayIsNotShown) {
  CPropertySheet empty("Empty");
  // -1 differs from IDOK and IDCANCEL, so a caller can tell a sheet that was not shown from one
  // the user closed.
  EXPECT_EQ(empty.DoModal(), -1);
  EXPECT_TRUE(shown_.empty());
}

}  // namespace
