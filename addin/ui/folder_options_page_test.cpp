/*
 * Drives the folder page in a property sheet by scripted user steps and checks what the registry
 * holds afterwards. Each test stores settings, then passes Show a step for the sheet and, where
 * needed, one for each folder browser that is to open. The sheet's step clicks, reads the controls
 * and ends the sheet; the test then compares the stored values. These are compared as name and
 * data pairs in order, so a value kept under another name fails the test.
 */
#include "folder_options_page.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "dialogs.h"
#include "testing/mail_fixture.h"
#include "ui_test_support.h"

namespace {

using Values = std::vector<std::pair<std::string, std::string>>;

class FolderOptionsPageTest : public ::testing::Test {
 protected:
  // Dots part the levels of a folder: "Projects.Work" is the one typed as "Mailbox/Projects/Work".
  // Several folders end in "Work", so that their value names can clash.
  void SetUp() override {
    for (const char* folder : {"Archive", "Archive.Work", "Projects", "Projects.Work", "Work"}) {
      mail_.MakeFolder(folder);
    }
    SettingsValues::Set("MAPI Profile", REG_SZ, SettingsValues::Sz("Test"));
  }

  // Value name and path are independent: "Mailbox/Archive/Work" may be stored under "Work", and a
  // removal goes by the name, not the path.
  static void StoreNonSpam(const std::string& name, const std::string& path) {
    SettingsValues::Set(name.c_str(), REG_SZ, SettingsValues::Sz(path), "NonSpam Folders");
  }
  static Values NonSpam() { return SettingsValues::All("NonSpam Folders"); }
  static std::string Entry(const std::string& path) { return SettingsValues::Sz(path); }

  // Reads the list box itself, not m_entryNames, so the result is what the user sees, top to
  // bottom. Call it from the sheet's step, while the box exists.
  static std::vector<std::string> Listed(CFolderOptionsPage& page) {
    std::vector<std::string> entries;
    for (int i = 0; i < page.m_lbNonSpam.GetCount(); ++i) {
      std::string text;
      page.m_lbNonSpam.GetText(i, text);
      entries.push_back(text);
    }
    return entries;
  }

  // The browser's step: types `path` and confirms it.
  static ScriptedUser::Step Browse(const std::string& path) {
    // The path is captured by value because the step runs later, when Browse has returned and its
    // argument may be gone.
    return [path](HWND browser) {
      EXPECT_EQ(WindowText(browser), "Browse MAPI Folder");
      Type(browser, IDC_FOLDER_PATH, path);
      Click(browser, IDOK);
    };
  }

  // Shows the page; `steps` are the browsers' steps, in order, after the sheet's `step`.
  template <typename Step>
  INT_PTR Show(CFolderOptionsPage& page, Step step, std::vector<ScriptedUser::Step> browsers = {}) {
    CAboutPage about;
    CPropertySheet sheet("Corvane Configuration");
    sheet.AddPage(&page);
    sheet.AddPage(&about);
    ScriptedUser user;
    // The page has no window until DoModal creates it, so m_hWnd is read when the step runs, not
    // when it is queued. The references stay valid because DoModal returns before Show does.
    user.Then([&](HWND dialog) { step(dialog, page.m_hWnd); });
    // Each step answers one browser, so the vector must follow the order in which the sheet's step
    // opens them.
    for (ScriptedUser::Step& browser : browsers) user.Then(std::move(browser));
    return sheet.DoModal();
  }

  MailFixture mail_;
  AnsweredBoxes boxes_;
};

// The REG_DWORD "Odd" names no folder, so three stored values give two entries. Cancel commits
// nothing, which is why "Odd" is still there at the end; a commit would have deleted it.
TEST_F(FolderOptionsPageTest, ListsTheStoredFoldersAndEnablesRemoveOnASelection) {
  StoreNonSpam("Inbox", "Mailbox/Inbox");
  StoreNonSpam("Work", "Mailbox/Projects/Work");
  SettingsValues::Set("Spam Folder", REG_SZ, SettingsValues::Sz("Mailbox/Spam"));
  SettingsValues::Set("Odd", REG_DWORD, SettingsValues::Bytes<DWORD>(7), "NonSpam Folders");
  CFolderOptionsPage page;
  const INT_PTR result = Show(page, [&](HWND sheet, HWND pageWindow) {
    EXPECT_EQ(Listed(page), (std::vector<std::string>{"Mailbox/Inbox", "Mailbox/Projects/Work"}));
    EXPECT_EQ(WindowText(::GetDlgItem(pageWindow, IDC_SPAM_FOLDER)), "Mailbox/Spam");
    const HWND remove = ::GetDlgItem(pageWindow, IDC_REMOVE_NONSPAM);
    EXPECT_FALSE(::IsWindowEnabled(remove));
    UserSelectEntry(::GetDlgItem(pageWindow, IDC_NONSPAM_LIST), 1);
    Settle(sheet);
    EXPECT_TRUE(::IsWindowEnabled(remove));
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(sheet, ID_APPLY_NOW)));  // selecting is no change
    Click(sheet, IDCANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(NonSpam(), (Values{{"Inbox", Entry("Mailbox/Inbox")},
                               {"Work", Entry("Mailbox/Projects/Work")},
                               {"Odd", SettingsValues::Bytes<DWORD>(7)}}));
}

// Folders whose paths end in one name each keep a value; Remove deletes the name the entry is
// stored under, and no later commit leaves a second value for one folder.
TEST_F(FolderOptionsPageTest, FoldersWithOneLastNameAreEachKept) {
  StoreNonSpam("Work", "Mailbox/Archive/Work");
  CFolderOptionsPage page;
  const INT_PTR result =
      Show(page,
           [&](HWND sheet, HWND pageWindow) {
             Click(pageWindow, IDC_ADD_NONSPAM);
             Settle(sheet);
             EXPECT_EQ(Listed(page),
                       (std::vector<std::string>{"Mailbox/Archive/Work", "Mailbox/Projects/Work"}));
             EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(sheet, ID_APPLY_NOW)));
             Click(sheet, ID_APPLY_NOW);
             Settle(sheet);
             // The last component "Work" is in use already, so the new entry is stored as "Work
             // (2)", while the first is written again under its own name.
             EXPECT_EQ(NonSpam(), (Values{{"Work", Entry("Mailbox/Archive/Work")},
                                          {"Work (2)", Entry("Mailbox/Projects/Work")}}));
             Click(pageWindow, IDC_ADD_NONSPAM);  // a third, named as the registry compares
             Settle(sheet);
             Click(sheet, ID_APPLY_NOW);
             Settle(sheet);
             // Registry value names ignore letter case, so "work" clashes with "Work" and "work
             // (2)" with "Work (2)"; the first free name is "work (3)". The second entry kept the
             // name that the first Apply gave it.
             EXPECT_EQ(NonSpam(), (Values{{"Work", Entry("Mailbox/Archive/Work")},
                                          {"Work (2)", Entry("Mailbox/Projects/Work")},
                                          {"work (3)", Entry("Mailbox/work")}}));
             // Entry 1 is "Mailbox/Projects/Work", stored as "Work (2)". Deleting by its last
             // component would hit "Work" instead, the value of "Mailbox/Archive/Work".
             UserSelectEntry(::GetDlgItem(pageWindow, IDC_NONSPAM_LIST), 1);
             Click(pageWindow, IDC_REMOVE_NONSPAM);
             Settle(sheet);
             Click(sheet, IDOK);
           },
           {Browse("Mailbox/Projects/Work"), Browse("Mailbox/work")});
  EXPECT_EQ(result, IDOK);
  // The freed "(2)" is not reused: an entry already stored keeps its name, so the third folder
  // stays "work (3)".
  EXPECT_EQ(NonSpam(),
            (Values{{"Work", Entry("Mailbox/Archive/Work")}, {"work (3)", Entry("Mailbox/work")}}));
}

// The removed entry and the added one both use the name "Work". If the commit deleted after
// writing, it would delete the new value and lose "Mailbox/Work".
TEST_F(FolderOptionsPageTest, ARemovedNameIsDeletedBeforeTheListIsWritten) {
  StoreNonSpam("Inbox", "Mailbox/Inbox");
  StoreNonSpam("Work", "Mailbox/Archive/Work");
  CFolderOptionsPage page;
  const INT_PTR result =
      Show(page,
           [&](HWND sheet, HWND pageWindow) {
             UserSelectEntry(::GetDlgItem(pageWindow, IDC_NONSPAM_LIST), 1);
             Click(pageWindow, IDC_REMOVE_NONSPAM);
             Click(pageWindow, IDC_REMOVE_NONSPAM);  // nothing selected any more: nothing happens
             Settle(sheet);
             EXPECT_EQ(Listed(page), std::vector<std::string>{"Mailbox/Inbox"});
             Click(pageWindow, IDC_ADD_NONSPAM);
             Settle(sheet);
             Click(sheet, IDOK);
           },
           {Browse("Mailbox/Work")});
  EXPECT_EQ(result, IDOK);
  // The second click on Remove added no name, and the commit did not clear the list: "Work" is
  // still held, once, after the sheet has closed.
  EXPECT_EQ(page.m_removedNames, std::list<std::string>{"Work"});
  EXPECT_EQ(NonSpam(),
            (Values{{"Inbox", Entry("Mailbox/Inbox")}, {"Work", Entry("Mailbox/Work")}}));
}

TEST_F(FolderOptionsPageTest, RemovedNamesAreDeletedAgainAtEveryCommit) {
  StoreNonSpam("Inbox", "Mailbox/Inbox");
  StoreNonSpam("Work", "Mailbox/Archive/Work");
  CFolderOptionsPage page;
  const INT_PTR result = Show(page, [&](HWND sheet, HWND pageWindow) {
    UserSelectEntry(::GetDlgItem(pageWindow, IDC_NONSPAM_LIST), 1);
    Click(pageWindow, IDC_REMOVE_NONSPAM);
    Click(sheet, ID_APPLY_NOW);
    Settle(sheet);
    EXPECT_EQ(NonSpam(), (Values{{"Inbox", Entry("Mailbox/Inbox")}}));
    EXPECT_TRUE(::IsWindowVisible(sheet));
    StoreNonSpam("Work", "Mailbox/Projects/Work");  // written meanwhile by someone else
    // OK commits although nothing on the page changed since Apply; otherwise the value just stored
    // would survive.
    Click(sheet, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(NonSpam(), (Values{{"Inbox", Entry("Mailbox/Inbox")}}));
}

// Removing the last entry is allowed and its value is still deleted. The error only informs,
// unlike the refusal for a spam folder listed as nonspam, which keeps the sheet open.
TEST_F(FolderOptionsPageTest, AnEmptyListIsCommittedWithAnError) {
  StoreNonSpam("Inbox", "Mailbox/Inbox");
  SettingsValues::Set("Spam Folder", REG_SZ, SettingsValues::Sz("Mailbox/Spam"));
  CFolderOptionsPage page;
  HWND pageHandle = nullptr;
  const INT_PTR result = Show(page, [&](HWND sheet, HWND pageWindow) {
    // Kept from inside the step so that the box's owner can be compared after the sheet has
    // closed.
    pageHandle = pageWindow;
    UserSelectEntry(::GetDlgItem(pageWindow, IDC_NONSPAM_LIST), 0);
    Click(pageWindow, IDC_REMOVE_NONSPAM);
    Click(sheet, IDOK);
  });
  EXPECT_EQ(result, IDOK);  // the sheet closes all the same
  EXPECT_TRUE(NonSpam().empty());
  EXPECT_EQ(SettingsValues::Get("Spam Folder"),
            std::make_pair(REG_SZ, SettingsValues::Sz("Mailbox/Spam")));
  ASSERT_EQ(boxes_.boxes().size(), 1u);
  const ShownBox& box = boxes_.boxes()[0];
  EXPECT_EQ(box.text, "You must have at least one NonSpam folder.");
  EXPECT_EQ(box.caption, "Corvane");
  EXPECT_EQ(box.type, MB_OK | MB_ICONERROR);
  EXPECT_EQ(box.owner, pageHandle);
}

// The choice shows in the control at once, but the stored value changes only at a commit.
TEST_F(FolderOptionsPageTest, ASpamFolderChosenAndThenCancelledWritesNothing) {
  SettingsValues::Set("Spam Folder", REG_SZ, SettingsValues::Sz("Mailbox/Spam"));
  CFolderOptionsPage page;
  const INT_PTR result =
      Show(page,
           [&](HWND sheet, HWND pageWindow) {
             Click(pageWindow, IDC_BROWSE_SPAM);
             Settle(sheet);
             EXPECT_EQ(WindowText(::GetDlgItem(pageWindow, IDC_SPAM_FOLDER)), "Mailbox/Archive");
             Click(sheet, IDCANCEL);
           },
           {Browse("Mailbox/Archive")});
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(SettingsValues::Get("Spam Folder"),
            std::make_pair(REG_SZ, SettingsValues::Sz("Mailbox/Spam")));
}

// The sheet ends with OK, not Cancel, so the commit does run; the unchanged value shows that the
// path typed but not confirmed never reached the list.
TEST_F(FolderOptionsPageTest, ABrowserEndedWithCancelChangesNothing) {
  StoreNonSpam("Inbox", "Mailbox/Inbox");
  CFolderOptionsPage page;
  const INT_PTR result = Show(page,
                              [&](HWND sheet, HWND pageWindow) {
                                Click(pageWindow, IDC_ADD_NONSPAM);
                                Settle(sheet);
                                EXPECT_EQ(Listed(page), std::vector<std::string>{"Mailbox/Inbox"});
                                EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(sheet, ID_APPLY_NOW)));
                                Click(sheet, IDOK);
                              },
                              {[](HWND browser) {
                                Type(browser, IDC_FOLDER_PATH, "Mailbox/Elsewhere");
                                UserClose(browser);
                              }});
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(NonSpam(), (Values{{"Inbox", Entry("Mailbox/Inbox")}}));
  // "Mailbox/Elsewhere" would lie on disk as ".Elsewhere"; its absence shows that typing alone
  // creates no folder.
  EXPECT_FALSE(std::filesystem::exists(mail_.maildir() / ".Elsewhere"));
}

// The browser refuses a nonspam folder that is the spam folder or is listed already, and a
// spam folder that is listed as a nonspam one; it stays open, and nothing changes.
TEST_F(FolderOptionsPageTest, TheSpamFolderIsNeverANonSpamFolderAndNoFolderIsListedTwice) {
  const struct {
    const char* what;
    int button;
    const char* path;
    const char* says;
  } cases[] = {
      {"the spam folder as nonspam", IDC_ADD_NONSPAM, "Mailbox/Spam",
       "\"Mailbox/Spam\" is the spam folder; it cannot be a nonspam folder too"},
      {"a listed folder again", IDC_ADD_NONSPAM, "Mailbox/Work",
       "\"Mailbox/Work\" is a nonspam folder already."},
      {"a nonspam folder as spam", IDC_BROWSE_SPAM, "Mailbox/Work",
       "\"Mailbox/Work\" is a nonspam folder; it cannot be the spam folder too"},
  };
  StoreNonSpam("Work", "Mailbox/Work");
  SettingsValues::Set("Spam Folder", REG_SZ, SettingsValues::Sz("Mailbox/Spam"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share boxes_, so each one counts from what the earlier ones left and expects
    // exactly one more.
    const std::size_t boxesBefore = boxes_.boxes().size();
    CFolderOptionsPage page;
    const INT_PTR result =
        Show(page,
             [&](HWND sheet, HWND pageWindow) {
               Click(pageWindow, c.button);
               Settle(sheet);
               EXPECT_EQ(Listed(page), std::vector<std::string>{"Mailbox/Work"});
               EXPECT_EQ(WindowText(::GetDlgItem(pageWindow, IDC_SPAM_FOLDER)), "Mailbox/Spam");
               EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(sheet, ID_APPLY_NOW)));
               Click(sheet, IDOK);
             },
             {[&](HWND browser) {
               // A refusal leaves the browser open, so this step closes it itself before the
               // sheet's step goes on.
               Type(browser, IDC_FOLDER_PATH, c.path);
               Click(browser, IDOK);
               Settle(browser);
               EXPECT_TRUE(::IsWindowVisible(browser));  // refused: it stays
               UserClose(browser);
             }});
    EXPECT_EQ(result, IDOK);
    ASSERT_EQ(boxes_.boxes().size(), boxesBefore + 1);
    EXPECT_NE(boxes_.boxes().back().text.find(c.says), std::string::npos)
        << boxes_.boxes().back().text;
    EXPECT_EQ(NonSpam(), (Values{{"Work", Entry("Mailbox/Work")}}));
    EXPECT_EQ(SettingsValues::Get("Spam Folder"),
              std::make_pair(REG_SZ, SettingsValues::Sz("Mailbox/Spam")));
  }
}

// Stored settings that list the spam folder as a nonspam folder (an imported file, say): the
// page keeps the sheet open until one of them is changed.
TEST_F(FolderOptionsPageTest, ASpamFolderListedAsNonSpamKeepsTheSheetOpen) {
  // This clash has to come from stored values, since the browser refuses both choices that would
  // cause it.
  StoreNonSpam("Inbox", "Mailbox/Inbox");
  StoreNonSpam("Spam", "Mailbox/Spam");
  SettingsValues::Set("Spam Folder", REG_SZ, SettingsValues::Sz("Mailbox/Spam"));
  CFolderOptionsPage page;
  const INT_PTR result = Show(page, [&](HWND sheet, HWND pageWindow) {
    // The first OK is refused with one box. Removing entry 1, "Mailbox/Spam", ends the clash, and
    // the second OK closes the sheet.
    Click(sheet, IDOK);
    Settle(sheet);
    EXPECT_TRUE(::IsWindowVisible(sheet));
    ASSERT_EQ(boxes_.boxes().size(), 1u);
    EXPECT_EQ(boxes_.boxes()[0].text,
              "The spam folder \"Mailbox/Spam\" is also listed as a nonspam folder, so its "
              "messages would be learnt as spam and as nonspam. Remove it from the nonspam "
              "folders, or choose another spam folder.");
    UserSelectEntry(::GetDlgItem(pageWindow, IDC_NONSPAM_LIST), 1);
    Click(pageWindow, IDC_REMOVE_NONSPAM);
    Click(sheet, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(NonSpam(), (Values{{"Inbox", Entry("Mailbox/Inbox")}}));
}

// Strings of any length are shown and written back whole; a value that names no folder is not
// listed, and the list as shown replaces it.
TEST_F(FolderOptionsPageTest, LongValuesAreKeptWholeAndValuesNamingNoFolderAreReplaced) {
  // Each string is at least 300 characters, longer than MAX_PATH (260), so a read or a control
  // limited to that size would cut it and fail the comparisons. The nonspam value's name is as
  // long, since the entry is written back under it.
  const std::string spamFolder = "Mailbox/" + std::string(300, 's');
  const std::string profile(300, 'p');
  const std::string nonSpam = "Mailbox/" + std::string(300, 'n');
  SettingsValues::Set("Spam Folder", REG_SZ, SettingsValues::Sz(spamFolder));
  SettingsValues::Set("MAPI Profile", REG_SZ, SettingsValues::Sz(profile));
  StoreNonSpam(std::string(300, 'n'), nonSpam);
  SettingsValues::Set("Odd", REG_DWORD, SettingsValues::Bytes<DWORD>(7), "NonSpam Folders");
  CFolderOptionsPage page;
  const INT_PTR result = Show(page, [&](HWND sheet, HWND pageWindow) {
    EXPECT_EQ(Listed(page), std::vector<std::string>{nonSpam});
    EXPECT_EQ(WindowText(::GetDlgItem(pageWindow, IDC_SPAM_FOLDER)), spamFolder);
    EXPECT_EQ(page.m_strProfile, profile);
    Click(sheet, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(SettingsValues::Get("Spam Folder"),
            std::make_pair(REG_SZ, SettingsValues::Sz(spamFolder)));
  EXPECT_EQ(SettingsValues::Get("MAPI Profile"),
            std::make_pair(REG_SZ, SettingsValues::Sz(profile)));
  // "Odd" is gone although the user changed nothing: the commit deletes values that name no
  // folder, where Cancel in the first test kept it.
  EXPECT_EQ(NonSpam(), (Values{{std::string(300, 'n'), Entry(nonSpam)}}));
}

}  // namespace
