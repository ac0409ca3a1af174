// Modal dialogs and property sheets on the console as line forms, driven through a pipe.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "backend.h"
#include "console_backend.h"
#include "platform/toolkit.h"
#include "platform/toolkit_testing.h"
#include "toolkit_test_support.h"

namespace {

using toolkit_test::DrainQueue;

using PipedConsole = ScopedConsoleCapture;

// A child page with a fixed id, size and font. The caption is what the sheet shows on the tab.
DialogTemplate Page(const char* caption, std::vector<DialogControl> controls) {
  return {
      300, 0, 0, 200, 120, WS_CHILD | DS_CONTROL, caption, "MS Shell Dlg", 8, std::move(controls)};
}

// The tests number fields, not controls: the two edits are fields 1 and 2, and the static before
// each supplies its label, with the & of "&Size:" not shown. Field 2 is read-only, so it changes
// only through the "..." button, which opens the browser.
const DialogTemplate kNumbersTemplate =
    Page("Numbers", {{ControlKind::kStatic, -1, 7, 7, 40, 8, "&Size:", SS_LEFT},
                     {ControlKind::kEdit, 10, 50, 5, 40, 14, "", WS_TABSTOP},
                     {ControlKind::kStatic, -1, 7, 27, 40, 8, "Store:", SS_LEFT},
                     {ControlKind::kEdit, 11, 50, 25, 100, 14, "", ES_READONLY},
                     {ControlKind::kPushButton, 12, 155, 25, 25, 14, "...", WS_TABSTOP},
                     {ControlKind::kPushButton, 13, 7, 50, 50, 14, "Default", WS_TABSTOP}});

// Field 1 is the drop-down list and field 2 the list box. Remove starts disabled, and ListsPage
// enables it once an entry is selected.
const DialogTemplate kListsTemplate =
    Page("Lists", {{ControlKind::kStatic, -1, 7, 7, 40, 8, "Profile:", SS_LEFT},
                   {ControlKind::kComboBox, 20, 7, 18, 100, 40, "", CBS_DROPDOWNLIST | WS_TABSTOP},
                   {ControlKind::kStatic, -1, 7, 40, 40, 8, "Folders:", SS_LEFT},
                   {ControlKind::kListBox, 21, 7, 50, 100, 40, "", LBS_NOTIFY},
                   {ControlKind::kPushButton, 22, 110, 50, 50, 14, "Add", WS_TABSTOP},
                   {ControlKind::kPushButton, 23, 110, 66, 50, 14, "Remove", WS_DISABLED}});

// One static with a line break in it: the form is expected to print it as two indented lines.
const DialogTemplate kAboutTemplate =
    Page("About", {{ControlKind::kStatic, 30, 7, 7, 180, 100,
                    "Corvane 1.0.1002\r\nA learning spam filter.", SS_LEFT}});

// Neither the edit nor the tree has a static before it, so the form has to name them itself; the
// tests expect "Text" and "Folders".
const DialogTemplate kBrowserTemplate{
    132,
    0,
    0,
    223,
    217,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    "Browse Folder",
    "MS Shell Dlg",
    8,
    {{ControlKind::kEdit, 1001, 7, 15, 209, 14, "", WS_TABSTOP | ES_AUTOHSCROLL},
     {ControlKind::kTreeView, 1000, 7, 33, 209, 155, "", TVS_HASBUTTONS | WS_TABSTOP},
     {ControlKind::kPushButton, IDOK, 110, 196, 50, 14, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP},
     {ControlKind::kPushButton, IDCANCEL, 166, 196, 50, 14, "Cancel", WS_TABSTOP}}};

// A folder browser: a tree whose levels are read when first opened, the selected folder's
// path in the edit field, and a question for a typed path that is not in the tree.
class Browser : public CDialog {
 public:
  explicit Browser(HWND owner = nullptr) : CDialog(kBrowserTemplate, owner) {}

  std::string path;
  // How many times a level was filled in; a second expansion of the same item must not raise it.
  int reads = 0;
  // The result of each question asked by OnOK, in order.
  std::vector<int> answers;

 protected:
  BOOL OnInitDialog() override {
    // The base call comes first because AddLazy needs tree_ attached to its control, which
    // DoDataExchange does.
    CDialog::OnInitDialog();
    for (const char* name : {"Inbox", "Archive"}) AddLazy(name, TVI_ROOT);
    return TRUE;
  }
  void DoDataExchange(CDataExchange* exchange) override {
    DDX_Control(exchange, 1000, tree_);
    DDX_Text(exchange, 1001, path);
  }
  // An empty path leaves the dialog open. A path containing "New" stands for a folder that does
  // not exist and raises the question; the answer is only recorded, so the dialog ends with IDOK
  // even after a No.
  void OnOK() override {
    if (!UpdateData(TRUE)) return;
    if (path.empty()) return;
    if (path.find("New") != std::string::npos) {
      answers.push_back(MessageBox(m_hWnd, "The selected folder does not exist.  Create it?",
                                   "Browse Folder", MB_YESNO | MB_ICONQUESTION));
    }
    EndDialog(IDOK);
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_NOTIFY) {
      const auto* notification = reinterpret_cast<const NMTREEVIEW*>(lParam);
      if (notification->hdr.code == TVN_ITEMEXPANDING) {
        const HTREEITEM item = notification->itemNew.hItem;
        const HTREEITEM first = tree_.GetChildItem(item);
        // A first child with empty text is the placeholder, meaning that the level has not been
        // read. It is replaced by the real entries, so the next expansion finds "Work" here and
        // reads nothing.
        if (first != nullptr && tree_.GetItemText(first).empty()) {
          ++reads;
          tree_.DeleteItem(first);
          tree_.InsertItem("Work", 0, 1, item);
          tree_.InsertItem("Home", 0, 1, item);
        }
      } else if (notification->hdr.code == TVN_SELCHANGED) {
        std::string text;
        // Climbs from the selected item to the root, putting each name in front: "Home" first,
        // then "Inbox/Home". The result goes into the edit field, from which OnOK reads it back.
        for (HTREEITEM item = notification->itemNew.hItem; item != nullptr;
             item = tree_.GetParentItem(item)) {
          text = tree_.GetItemText(item) + (text.empty() ? "" : "/" + text);
        }
        SetDlgItemText(1001, text.c_str());
      }
      return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
  }

 private:
  void AddLazy(const char* name, HTREEITEM parent) {
    const HTREEITEM item = tree_.InsertItem(name, 0, 1, parent);
    tree_.InsertItem("", 0, 0, item);  // the placeholder: a button before the level is read
  }
  CTreeCtrl tree_;
};

// `size` and `store` follow the fields at each data exchange, while the committed pair is written
// by OnOK alone. A test can therefore tell an accepted sheet from a cancelled one, where
// committedSize stays 0.
class NumbersPage : public CPropertyPage {
 public:
  NumbersPage() : CPropertyPage(kNumbersTemplate) {}
  std::uint32_t size = 5;
  std::string store = "Inbox/Spam";
  std::uint32_t committedSize = 0;
  std::string committedStore;
  int browsed = 0;

 protected:
  void DoDataExchange(CDataExchange* exchange) override {
    DDX_Text(exchange, 10, size);
    // The range check follows the exchange of its own field, so that a refusal concerns field 10.
    // Text that is no number is already refused by the exchange before it.
    DDV_MinMaxUInt(exchange, size, 1, 10);
    DDX_Text(exchange, 11, store);
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    // Any edit marks the page as modified, which makes Apply available.
    if (HIWORD(wParam) == EN_CHANGE) SetModified();
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == 13) {
      // Writes a valid value into the field without user input, which lets a test mend a refused
      // field by pressing a button.
      SetDlgItemText(10, "5");
      return TRUE;
    }
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == 12) {
      ++browsed;
      // Runs a second modal dialog inside the command handler, owned by the sheet. Both read the
      // same console input, so the lines after "press ..." go to the browser until it ends.
      Browser browser(GetParentSheet()->m_hWnd);
      if (browser.DoModal() == IDOK) {
        SetDlgItemText(11, browser.path.c_str());
        SetModified();
      }
      return TRUE;
    }
    return CPropertyPage::OnCommand(wParam, lParam);
  }
  void OnOK() override {
    committedSize = size;
    committedStore = store;
  }
};

// Keeps its data in the controls: the exchange only attaches them, and OnOK copies their contents
// out. Until then `profile` and `folders` stay empty, whatever was selected or added.
class ListsPage : public CPropertyPage {
 public:
  ListsPage() : CPropertyPage(kListsTemplate) {}
  std::string profile;
  std::vector<std::string> folders;

 protected:
  BOOL OnInitDialog() override {
    CPropertyPage::OnInitDialog();
    profile_.AddString("Default");
    profile_.AddString("Work");
    profile_.SetCurSel(0);
    list_.AddString("Inbox");
    return TRUE;
  }
  void DoDataExchange(CDataExchange* exchange) override {
    DDX_Control(exchange, 20, profile_);
    DDX_Control(exchange, 21, list_);
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (HIWORD(wParam) == LBN_SELCHANGE && LOWORD(wParam) == 21) {
      // Remove follows the selection: available while an entry is selected, unavailable when
      // GetCurSel is negative.
      GetDlgItem(23)->EnableWindow(list_.GetCurSel() >= 0);
    }
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == 22) {
      // Named after the count before the addition: with only "Inbox" in the list the new entry is
      // "Folder 1".
      list_.AddString(("Folder " + std::to_string(list_.GetCount())).c_str());
    }
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == 23 && list_.GetCurSel() >= 0) {
      list_.DeleteString(static_cast<UINT>(list_.GetCurSel()));
      // Disabled by hand after the deletion, since the selected entry is gone and the next Remove
      // would have nothing to act on.
      GetDlgItem(23)->EnableWindow(FALSE);
    }
    return CPropertyPage::OnCommand(wParam, lParam);
  }
  void OnOK() override {
    profile_.GetLBText(profile_.GetCurSel(), profile);
    // Cleared first, so that a second commit, as after Apply and then OK, does not list the
    // folders twice.
    folders.clear();
    for (int i = 0; i < list_.GetCount(); ++i) {
      std::string text;
      list_.GetText(i, text);
      folders.push_back(text);
    }
  }

 private:
  CComboBox profile_;
  CListBox list_;
};

// Runs each test against a fresh console back end. The queue is drained both before and after, so
// that a message left over from one test cannot reach a dialog of the next.
class ConsoleFormTest : public ::testing::Test {
 protected:
  ConsoleFormTest() {
    DrainQueue();
    toolkit::SetBackendForTesting(std::make_unique<toolkit::ConsoleBackend>());
  }
  ~ConsoleFormTest() override {
    DrainQueue();
    toolkit::SetBackendForTesting(nullptr);
  }

  // Feeds `input` to a sheet of the three pages and returns how it ended. The output is copied
  // while the capture still exists; the pages are members, so the tests can inspect them after the
  // sheet is gone.
  INT_PTR RunSheet(const std::string& input) {
    PipedConsole console(input);
    CPropertySheet sheet("Settings");
    sheet.AddPage(&numbers_);
    sheet.AddPage(&lists_);
    sheet.AddPage(&about_);
    const INT_PTR result = sheet.DoModal();
    output_ = console.Output();
    return result;
  }

  bool Says(const std::string& text) const { return output_.find(text) != std::string::npos; }

  NumbersPage numbers_;
  ListsPage lists_;
  CPropertyPage about_{kAboutTemplate};
  std::string output_;
};

// Visits all three pages, by tab number and by tab name, and then runs out of input, which must
// cancel the sheet.
TEST_F(ConsoleFormTest, TheSheetIsPrintedWithTabsNumberedFieldsAndButtons) {
  EXPECT_EQ(RunSheet("tab 3\ntab lists\n"), IDCANCEL);
  const std::string first =
      "== Settings ==\n"
      "Tabs:  [1 Numbers]   2 Lists   3 About\n"
      "-- Numbers --\n"
      "  1. Size: 5\n"
      "  2. Store: Inbox/Spam  (read-only)\n"
      "Buttons:  [...]  [Default]\n"
      "Buttons:  [OK]  [Cancel]  [Apply (unavailable)]\n"
      "Type a command (help lists them).\n";
  // The first screen is compared exactly from the first character; the later ones are only
  // searched for.
  EXPECT_EQ(output_.substr(0, first.size()), first) << output_;
  EXPECT_TRUE(
      Says("> tab 3\n"
           "== Settings ==\n"
           "Tabs:   1 Numbers   2 Lists  [3 About]\n"
           "-- About --\n"
           "     Corvane 1.0.1002\n"
           "     A learning spam filter.\n"))
      << output_;
  EXPECT_TRUE(
      Says("-- Lists --\n"
           "  1. Profile: Default\n"
           "        * 1) Default\n"
           "          2) Work\n"
           "  2. Folders:\n"
           "          1) Inbox\n"
           "Buttons:  [Add]  [Remove (unavailable)]\n"))
      << output_;
  EXPECT_TRUE(Says("> (end of input: Cancel)\n")) << output_;
  EXPECT_EQ(numbers_.committedSize, 0u);
}

// Follows one session to its committed result. On page 2, "select 1 2" picks Work, "press add"
// appends "Folder 1" and "select 2 1" selects Inbox, which enables Remove. Pressing that leaves
// "Folder 1" alone in the list. "press add" also shows that button names match without regard to
// case.
TEST_F(ConsoleFormTest, CommandsEditSelectPressApplyAndOk) {
  EXPECT_EQ(RunSheet("set 1 7\n"
                     "apply\n"
                     "tab 2\n"
                     "select 1 2\n"
                     "press add\n"
                     "select 2 1\n"
                     "press Remove\n"
                     "ok\n"),
            IDOK);
  EXPECT_EQ(numbers_.committedSize, 7u);
  EXPECT_EQ(lists_.profile, "Work");
  EXPECT_EQ(lists_.folders, std::vector<std::string>{"Folder 1"});
  EXPECT_TRUE(Says("> set 1 7\n")) << output_;
  EXPECT_TRUE(Says("Buttons:  [OK]  [Cancel]  [Apply]\n")) << "the edit enabled Apply";
  EXPECT_FALSE(Says("end of input"));
}

// The blanks at both ends must survive. The path has no "New" in it, so OK asks no question.
TEST_F(ConsoleFormTest, EditTakesTheNextLineWholeAsTheText) {
  PipedConsole console("edit 1\n  Inbox/With Spaces \nok\n");
  Browser browser;
  EXPECT_EQ(browser.DoModal(), IDOK);
  EXPECT_EQ(browser.path, "  Inbox/With Spaces ");
}

// A dialog whose Cancel does nothing: the end of the input still ends it.
class Stubborn : public CDialog {
 public:
  Stubborn() : CDialog(kBrowserTemplate) {}
  int cancels = 0;

 protected:
  // Leaves out the base call, which would end the dialog.
  void OnCancel() override { ++cancels; }
};

// Cancel must be tried exactly once: the handler gets its chance, and then the dialog ends with
// IDCANCEL anyway instead of looping on an input that has no more lines.
TEST_F(ConsoleFormTest, EndOfInputEndsADialogThatRefusesCancel) {
  PipedConsole console("");
  Stubborn dialog;
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(dialog.cancels, 1);
}

// The unfinished last line is still echoed and carried out, but the cancel that follows commits
// nothing: `profile` stays empty although Work was chosen.
TEST_F(ConsoleFormTest, EndOfInputCancelsAndWritesNothing) {
  EXPECT_EQ(RunSheet("set 1 8\ntab 2\nselect 1 2"), IDCANCEL);  // the last line has no end
  EXPECT_EQ(numbers_.committedSize, 0u);
  EXPECT_EQ(lists_.profile, "");
  EXPECT_TRUE(Says("> select 1 2\n")) << output_;
}

// A value is checked on leaving the page, not on typing, so "set 1 50" passes and "tab 2" is
// refused. From then on field 1 must be corrected: "set 2 x" is turned away, while "ok" still
// works as a command and is refused again. "abc" and "3" are no commands and become the field's
// new text; the first fails the next check, the second passes.
TEST_F(ConsoleFormTest, ARefusedFieldIsTheOneEditedNext) {
  EXPECT_EQ(RunSheet("set 1 50\n"
                     "tab 2\n"
                     "set 2 x\n"
                     "ok\n"
                     "abc\n"
                     "ok\n"
                     "3\n"
                     "ok\n"),
            IDOK);
  EXPECT_EQ(numbers_.committedSize, 3u);
  const std::string warning = "warning: Settings: Please enter a whole number between 1 and 10.\n";
  EXPECT_TRUE(Says("> tab 2\n" + warning)) << output_;
  EXPECT_TRUE(
      Says("Correct field 1 (Size): type its new text, or cancel.\n> set 2 x\n"
           "Correct field 1 first.\n"))
      << output_;
  EXPECT_TRUE(Says("> ok\n" + warning)) << "still wrong, refused again";
  // The new text is taken as typed, and checked when the page is left again.
  EXPECT_TRUE(Says("  1. Size: abc\n")) << output_;
  EXPECT_TRUE(
      Says("> ok\nwarning: Settings: Please enter a whole number.\n"
           "Correct field 1 (Size): type its new text, or cancel.\n> 3\n"))
      << output_;
}

// Default writes 5 into the refused field. "set 2 x" then gets the ordinary answer for a read-only
// field instead of "Correct field 1 first", and OK succeeds.
TEST_F(ConsoleFormTest, AButtonThatPutsRightTheRefusedFieldEndsTheRule) {
  EXPECT_EQ(RunSheet("set 1 50\n"
                     "ok\n"
                     "press Default\n"
                     "set 2 x\n"
                     "ok\n"),
            IDOK);
  EXPECT_EQ(numbers_.committedSize, 5u);
  EXPECT_TRUE(Says("> set 2 x\nField 2 cannot be edited here.\n")) << output_;
}

TEST_F(ConsoleFormTest, MistakesAreExplainedAndHelpListsTheCommands) {
  struct Case {
    const char* command;
    const char* says;
  };
  // The order matters, as all commands run in one session. Those before "tab Lists" meet the
  // Numbers page, the rest the Lists page. "apply" is unavailable because no earlier command
  // changed anything, and "press remove" because no list entry is selected yet.
  const std::vector<Case> cases = {
      {"frobnicate", "Unknown command \"frobnicate\"; help lists the commands."},
      {"set 9 1", "There is no field 9 here."},
      {"set 2 x", "Field 2 cannot be edited here."},
      {"select 1 1", "Field 1 has no entries to choose."},
      {"select 4", "There is nothing to choose from here."},
      {"tab 7", "There is no tab 7."},
      {"press Nothing", "There is no \"Nothing\" button here."},
      {"apply", "Apply is unavailable now."},
      {"expand 1", "There is nothing to choose from here."},
      {"help", "Commands, one a line:\n"},
      {"tab Lists", "== Settings ==\nTabs:   1 Numbers  [2 Lists]   3 About\n"},
      {"press remove", "Remove is unavailable now."},
      {"select 2", "Say which field: the field's number, then the entry's."},
      {"select 1 3", "There is no entry 3 in field 1."},
  };
  std::string input;
  for (const Case& c : cases) input += std::string(c.command) + "\n";
  EXPECT_EQ(RunSheet(input), IDCANCEL);
  for (const Case& c : cases) {
    // Looks for the reply directly after the echoed command, so a message printed for another
    // command does not count.
    EXPECT_TRUE(Says("> " + std::string(c.command) + "\n" + c.says)) << c.command << "\n"
                                                                     << output_;
  }
}

// Entries are numbered as shown, so opening Inbox moves Archive from 2 to 4, and "select 3" means
// Home. Inbox is expanded twice but read once.
TEST_F(ConsoleFormTest, TheTreeShowsTheLevelsOpenedAndReadsEachOnce) {
  PipedConsole console("expand 1\ncollapse 1\nexpand 1\nselect 3\nok\n");
  Browser browser;
  EXPECT_EQ(browser.DoModal(), IDOK);
  const std::string output = console.Output();
  EXPECT_EQ(browser.reads, 1);
  EXPECT_EQ(browser.path, "Inbox/Home");
  EXPECT_NE(output.find("  1. Text: (empty)\n"
                        "  2. Folders:\n"
                        "          1) + Inbox\n"
                        "          2) + Archive\n"),
            std::string::npos)
      << output;
  EXPECT_NE(output.find("> expand 1\n== Browse Folder ==\n"
                        "  1. Text: (empty)\n"
                        "  2. Folders:\n"
                        "          1) - Inbox\n"
                        "          2)     Work\n"
                        "          3)     Home\n"
                        "          4) + Archive\n"),
            std::string::npos)
      << output;
  EXPECT_NE(output.find("  1. Text: Inbox/Home\n"), std::string::npos) << output;
  EXPECT_NE(output.find("        * 3)     Home\n"), std::string::npos) << output;
}

// "y" and "no" are both understood, and the end of the input counts as No, the default shown as
// [y/N]. The dialog still ends with IDOK in all three cases, as the browser does not act on the
// answer.
TEST_F(ConsoleFormTest, QuestionsAreAnsweredFromTheSameInput) {
  struct Case {
    const char* input;
    int answer;
  };
  for (const Case& c : std::vector<Case>{{"set 1 Inbox/New\nok\ny\n", IDYES},
                                         {"set 1 Inbox/New\nok\nno\n", IDNO},
                                         {"set 1 Inbox/New\nok\n", IDNO}}) {
    PipedConsole console(c.input);
    Browser browser;
    EXPECT_EQ(browser.DoModal(), IDOK) << c.input;
    EXPECT_EQ(browser.answers, std::vector<int>{c.answer}) << c.input;
    EXPECT_NE(
        console.Output().find("Browse Folder: The selected folder does not exist.  Create it? "
                              "[y/N] "),
        std::string::npos)
        << console.Output();
  }
}

// In the browser, expanding Archive (entry 2) puts Work at 3 and Home at 4, so "select 3" gives
// "Archive/Work". The first "ok" ends the browser and the second ends the sheet, which shows that
// the input went back to it.
TEST_F(ConsoleFormTest, ADialogOpenedFromAPageTakesTheInputAndGivesItBack) {
  EXPECT_EQ(RunSheet("press ...\n"
                     "expand 2\n"
                     "select 3\n"
                     "ok\n"
                     "ok\n"),
            IDOK);
  EXPECT_EQ(numbers_.browsed, 1);
  EXPECT_EQ(numbers_.committedStore, "Archive/Work");
  EXPECT_NE(output_.find("== Browse Folder =="), std::string::npos) << output_;
  EXPECT_NE(output_.find("  2. Store: Archive/Work  (read-only)\n"), std::string::npos) << output_;
}

TEST_F(ConsoleFormTest, OnATerminalTheFormPromptsAndTheTerminalEchoes) {
  toolkit_test::PseudoTerminal terminal;
  ASSERT_TRUE(terminal.ok());
  SetConsoleForTesting(terminal.terminal(), terminal.terminal());
  // Typed before the dialog runs; the lines wait in the terminal until the form reads them.
  terminal.Type("expand 1\nselect 2\nok\n");
  Browser browser;
  EXPECT_EQ(browser.DoModal(), IDOK);
  ResetConsoleForTesting();
  EXPECT_EQ(browser.path, "Inbox/Work");
  const std::string output = terminal.ReadUntil("Text: Inbox/Work\n");
  EXPECT_NE(output.find("Type a command (help lists them).\n> "), std::string::npos) << output;
  const std::size_t echo = output.find("expand 1");
  ASSERT_NE(echo, std::string::npos);
  // A second copy of the command would mean that the form echoes too, as it does for piped input.
  EXPECT_EQ(output.find("expand 1", echo + 1), std::string::npos)
      << "the terminal echoes, not the form: " << output;
  EXPECT_TRUE(terminal.InNormalMode());
}

// Sends no signal: it checks the window that an interrupt would be directed to. The message posted
// to `step` is handled inside the browser's modal loop, where the back end must name a target;
// after the dialog there must be none.
TEST_F(ConsoleFormTest, TheInterruptKeyCancelsTheForm) {
  PipedConsole console("ok\n");
  Browser browser;
  HWND target = nullptr;
  const HWND step = CreateMessageWindow([&](UINT message, WPARAM, LPARAM) -> LRESULT {
    if (message == WM_APP) target = toolkit::CurrentBackend().InterruptTarget();
    return 0;
  });
  PostMessage(step, WM_APP, 0, 0);
  // OnOK ignores an empty path, so without this the "ok" would not end the dialog.
  browser.path = "Inbox";
  EXPECT_EQ(browser.DoModal(), IDOK);
  DestroyWindow(step);
  EXPECT_NE(target, nullptr);
  EXPECT_FALSE(IsWindow(target)) << "the browser's window, gone with it";
  EXPECT_EQ(toolkit::CurrentBackend().InterruptTarget(), nullptr);
}

// With no input to read, DoModal must fail with -1 and say so, rather than report a cancel that
// nobody chose.
TEST_F(ConsoleFormTest, WithoutInputToReadTheDialogIsNotShown) {
  ScopedConsoleCapture console;  // input at /dev/null, as a service has it
  Browser browser;
  EXPECT_EQ(browser.DoModal(), -1);
  EXPECT_NE(console.Output().find("cannot be shown"), std::string::npos);
}

}  // namespace
