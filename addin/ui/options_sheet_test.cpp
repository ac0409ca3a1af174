/*
 * Drives the options sheet as a user would and checks its tabs, the warnings, the stored settings,
 * the reported events and what the add-in has loaded afterwards. The calls that show a sheet block
 * until it ends, so a test first queues its steps with ScriptedUser; a step receives the window
 * shown and has to end it, or the call does not return. VodivEreziProbe reads and sets the
 * add-in's inner state, which lets a test tell a value that was stored from one that was also
 * reloaded.
 */
#include "options_sheet.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "addin_test_support.h"
#include "corvane_events.h"
#include "platform/event_log.h"
#include "dialogs.h"
#include "platform/mapi_profiles.h"
#include "storewick_binding.h"
#include "testing/mail_fixture.h"
#include "ui_test_support.h"
#include "vodiv_erezi.h"
#include "vodiv_erezi_probe.h"

namespace {

std::vector<std::string> Tabs(HWND sheet) {
  const HWND tab = ::GetDlgItem(sheet, AFX_IDC_TAB_CONTROL);
  std::vector<std::string> captions;
  const auto count = ::SendMessage(tab, TCM_GETITEMCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    // The message is given the address of a std::string to fill, not a character buffer with a
    // length.
    std::string caption;
    ::SendMessage(tab, TCM_GETITEMTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&caption));
    captions.push_back(caption);
  }
  return captions;
}

// The index counts the tabs shown, not a fixed list of pages: Filter Options is 2 when the sheet
// has all pages and 0 when it is opened for that page alone.
int SelectedTab(HWND sheet) {
  return static_cast<int>(
      ::SendMessage(::GetDlgItem(sheet, AFX_IDC_TAB_CONTROL), TCM_GETCURSEL, 0, 0));
}

// The selected page may refuse to be left, so a caller that depends on the switch checks
// SelectedTab afterwards.
void SelectTab(HWND sheet, int index) {
  UserSelectTab(::GetDlgItem(sheet, AFX_IDC_TAB_CONTROL), index);
  Settle(sheet);
}

// The selected page's window.
HWND ActivePage(HWND sheet) {
  // The sheet's tab index serves as the page index, as both follow the order in which the pages
  // were added. A failed check is recorded but does not stop the step, so null can be returned.
  const HWND page = OptionsPageWindowForTesting(SelectedTab(sheet));
  EXPECT_TRUE(page != nullptr && ::GetParent(page) == sheet);
  return page;
}

class OptionsSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(storewick::OpenDefaultMessageStore(mail_.session(), store_.Put()), S_OK);
    ASSERT_EQ(VodivErezi::Create(nullptr, IVodivErezi::iid, part_.PutVoid()), S_OK);
    // A plain pointer to the object that part_ keeps alive; it must not be used once part_ is
    // released.
    addin_ = static_cast<VodivErezi*>(part_.Get());
    VodivEreziProbe::SetStore(*addin_, store_.Get());
  }

  // The order of the members matters. home_ takes its directory from mail_, and destruction runs
  // backwards, so the add-in and the store are released before the mail fixture they came from.
  MailFixture mail_;
  ScopedHome home_{mail_.dir().path() / "home"};
  AnsweredBoxes boxes_;
  ComPtr<IMsgStore> store_;
  ComPtr<IVodivErezi> part_;
  VodivErezi* addin_ = nullptr;
};

TEST_F(OptionsSheetTest, EachPageSetShowsItsPagesThenAboutWithTheFirstSelected) {
  const struct {
    OptionsPageSet pages;
    std::vector<std::string> tabs;
  } cases[] = {
      {OptionsPageSet::kAllPages, {"General", "Folder Options", "Filter Options", "About Corvane"}},
      {OptionsPageSet::kGeneralPageOnly, {"General", "About Corvane"}},
      {OptionsPageSet::kFolderPageOnly, {"Folder Options", "About Corvane"}},
      {OptionsPageSet::kFilterPageOnly, {"Filter Options", "About Corvane"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tabs.front());
    ScriptedUser user;
    user.Then([&](HWND sheet) {
      EXPECT_EQ(WindowText(sheet), "Corvane Configuration");
      EXPECT_EQ(Tabs(sheet), c.tabs);
      EXPECT_EQ(SelectedTab(sheet), 0);
      // Apply is disabled as long as nothing has been edited.
      EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(sheet, ID_APPLY_NOW)));
      UserClose(sheet);
    });
    EXPECT_EQ(addin_->ShowOptions(c.pages), IDCANCEL);
    EXPECT_EQ(VodivEreziProbe::ProductName(*addin_), "Corvane");
  }
  EXPECT_FALSE(SettingsValues::KeyExists());  // reading the settings creates nothing
}

// The first sheet is closed with OK from its first page, the second after visits to tabs 2 and 3.
// A page writes its values when it has been displayed, even if nothing on it was changed.
TEST_F(OptionsSheetTest, OkCommitsEveryPageDisplayedAndNoOther) {
  ScriptedUser user;
  user.Then([](HWND sheet) { Click(sheet, IDOK); });
  EXPECT_EQ(addin_->ShowOptions(OptionsPageSet::kAllPages), IDOK);
  EXPECT_TRUE(SettingsValues::Get("Table Read Size"));  // General, displayed first
  EXPECT_FALSE(SettingsValues::Get("Spam Folder"));     // Folder Options, never displayed
  EXPECT_FALSE(SettingsValues::Get("Spam Threshold"));  // Filter Options, never displayed

  user.Then([](HWND sheet) {
    // Goes from tab 0 straight to 2, so Folder Options at 1 is passed over and must still have
    // written nothing at the end.
    SelectTab(sheet, 2);
    EXPECT_EQ(SelectedTab(sheet), 2);
    SelectTab(sheet, 3);
    Click(sheet, IDOK);  // from the About page: the Filter page was displayed, unedited
  });
  EXPECT_EQ(addin_->ShowOptions(OptionsPageSet::kAllPages), IDOK);
  // 0x3F666666 is the bit pattern of the float 0.9, the threshold the unedited page shows.
  EXPECT_EQ(SettingsValues::Get("Spam Threshold"),
            std::make_pair(REG_BINARY, SettingsValues::Bytes<std::uint32_t>(0x3F666666)));
  EXPECT_EQ(SettingsValues::Get("Combination Max"),
            std::make_pair(REG_DWORD, SettingsValues::Bytes<DWORD>(15)));
  EXPECT_FALSE(SettingsValues::Get("Spam Folder"));
}

TEST_F(OptionsSheetTest, AnInvalidFieldBlocksTabSwitchOkAndApplyUntilCorrected) {
  ScriptedUser user;
  user.Then([&](HWND sheet) {
    const HWND page = ActivePage(sheet);
    // 49 is one below the smallest value allowed. The tab switch, OK and Apply are each refused
    // with a box of their own, which makes the three boxes counted below.
    Type(page, IDC_TABLE_READ_SIZE, "49");
    SelectTab(sheet, 1);
    EXPECT_EQ(SelectedTab(sheet), 0);
    Click(sheet, IDOK);
    Settle(sheet);
    Click(sheet, ID_APPLY_NOW);
    Settle(sheet);
    EXPECT_TRUE(::IsWindowVisible(sheet));
    EXPECT_EQ(boxes_.boxes().size(), 3u);
    EXPECT_FALSE(SettingsValues::Get("Table Read Size"));
    // After a refusal the focus is back in the field at fault.
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(page, IDC_TABLE_READ_SIZE));
    Type(page, IDC_TABLE_READ_SIZE, "60");
    // With 60 in the field the switch succeeds. It also displays the folder page, so the OK that
    // follows commits that page too and brings up the fourth box, yet the sheet still ends with
    // IDOK.
    SelectTab(sheet, 1);
    EXPECT_EQ(SelectedTab(sheet), 1);
    Click(sheet, IDOK);
  });
  EXPECT_EQ(addin_->ShowOptions(OptionsPageSet::kAllPages), IDOK);
  // Three refusals, then the folder page's commit of its empty list.
  ASSERT_EQ(boxes_.boxes().size(), 4u);
  EXPECT_EQ(boxes_.boxes()[3].text, "You must have at least one NonSpam folder.");
  for (const ShownBox& box :
       std::vector<ShownBox>(boxes_.boxes().begin(), boxes_.boxes().begin() + 3)) {
    EXPECT_EQ(box.text, "Please enter a whole number between 50 and 2000000000.");
    EXPECT_EQ(box.caption, "Corvane Configuration");
    // The mask 0xF0 keeps the icon bits of the box type and drops the button bits.
    EXPECT_EQ(box.type & 0xF0, MB_ICONWARNING);
  }
  EXPECT_EQ(SettingsValues::Get("Table Read Size"),
            std::make_pair(REG_DWORD, SettingsValues::Bytes<DWORD>(60)));
}

TEST_F(OptionsSheetTest, TheToolbarCommandReloadsTheSettingsAfterOkOnly) {
  // Loads the settings before a sheet is opened, so that the 0.9 in memory can be told from what
  // the sheets store later.
  ASSERT_TRUE(addin_->LoadSettings());
  ASSERT_EQ(VodivEreziProbe::Settings(*addin_).spamThreshold, 0.9f);
  const auto setThreshold = [](const char* threshold, int lastButton) {
    // Captures by value, since the step runs after setThreshold has returned and its parameters
    // are gone.
    return [=](HWND sheet) {
      SelectTab(sheet, 2);
      Type(ActivePage(sheet), IDC_SPAM_THRESHOLD, threshold);
      Click(sheet, ID_APPLY_NOW);
      Settle(sheet);
      // A disabled Apply button shows that the page was committed before the last button is
      // clicked.
      EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(sheet, ID_APPLY_NOW)));
      Click(sheet, lastButton);
    };
  };
  VARIANT_BOOL cancelDefault = VARIANT_FALSE;
  {
    ScriptedUser user;
    user.Then(setThreshold("0.7", IDCANCEL));
    addin_->OnOptionsClick(nullptr, &cancelDefault);
  }
  // Applied, so stored; but the sheet ended with Cancel, so the add-in did not reload.
  EXPECT_EQ(SettingsValues::Get("Spam Threshold"),
            std::make_pair(REG_BINARY, SettingsValues::Bytes(0.7f)));
  EXPECT_EQ(VodivEreziProbe::Settings(*addin_).spamThreshold, 0.9f);
  {
    ScriptedUser user;
    user.Then(setThreshold("0.75", IDOK));
    addin_->OnOptionsClick(nullptr, &cancelDefault);
  }
  // This sheet ended with OK, so the new value is in memory as well: 0.75, where the cancelled
  // sheet had left 0.9.
  EXPECT_EQ(VodivEreziProbe::Settings(*addin_).spamThreshold, 0.75f);
}

TEST_F(OptionsSheetTest, AFolderRemovedAndOkFromTheToolbarIsGoneAfterTheReload) {
  mail_.MakeFolder("Work");
  ASSERT_TRUE(addin_->LoadSettings());  // lists the Inbox
  // Adds a second folder directly in the registry, beside the Inbox that the first load listed.
  // Entry 0 of the page's list is then the Inbox, the one the step removes.
  SettingsValues::Set("Work", REG_SZ, SettingsValues::Sz("Mailbox/Work"), "NonSpam Folders");
  ASSERT_TRUE(addin_->LoadSettings());
  ASSERT_EQ(VodivEreziProbe::Settings(*addin_).nonSpamFolders,
            (std::list<std::string>{"Mailbox/Inbox", "Mailbox/Work"}));
  ScriptedUser user;
  user.Then([](HWND sheet) {
    SelectTab(sheet, 1);
    const HWND page = ActivePage(sheet);
    UserSelectEntry(::GetDlgItem(page, IDC_NONSPAM_LIST), 0);
    Click(page, IDC_REMOVE_NONSPAM);
    Click(sheet, IDOK);
  });
  VARIANT_BOOL cancelDefault = VARIANT_FALSE;
  addin_->OnOptionsClick(nullptr, &cancelDefault);
  // If the removed folder's value were still in the registry, the reload would list the Inbox
  // again.
  EXPECT_EQ(VodivEreziProbe::Settings(*addin_).nonSpamFolders,
            std::list<std::string>{"Mailbox/Work"});
}

TEST_F(OptionsSheetTest, TheStartUpCheckOpensTheGeneralPageWhenNoProfileIsKnown) {
  HKEY profiles = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kMapiProfilesKey, 0, KEY_READ | KEY_WRITE, &profiles),
            ERROR_SUCCESS);
  // Without this value there is no default profile to fall back on, so LoadSettings has to ask
  // through the sheet.
  RegDeleteValue(profiles, "DefaultProfile");
  RegCloseKey(profiles);
  // Cancel comes first because it stores nothing, so the OK round starts from the same state. The
  // other way round, the profile would be known and no sheet would open.
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    ScriptedUser user;
    user.Then([&](HWND sheet) {
      EXPECT_EQ(Tabs(sheet), (std::vector<std::string>{"General", "About Corvane"}));
      if (!ok) {
        Click(sheet, IDCANCEL);
        return;
      }
      UserSelectEntry(::GetDlgItem(ActivePage(sheet), IDC_MAPI_PROFILE), 0);
      Click(sheet, IDOK);
    });
    EXPECT_EQ(addin_->LoadSettings(), ok);
    // One sheet per load: a cancelled one makes the load fail and is not opened a second time.
    EXPECT_EQ(user.shown(), 1);
  }
  EXPECT_EQ(VodivEreziProbe::Settings(*addin_).mapiProfile, "Test");
  EXPECT_EQ(SettingsValues::Get("MAPI Profile"),
            std::make_pair(REG_SZ, SettingsValues::Sz("Test")));
}

TEST_F(OptionsSheetTest, ASheetThatCannotBeShownCountsAsCancelled) {
  if (CurrentWindowBackend() == WindowBackend::kDesktop) GTEST_SKIP() << "a desktop shows it";
  // Has to be in place before the sheet is asked for, since it takes the terminal away and leaves
  // the input at its end.
  ScopedConsoleCapture console;  // no terminal, input at its end
  EXPECT_EQ(addin_->ShowOptions(OptionsPageSet::kGeneralPageOnly), IDCANCEL);
  EXPECT_FALSE(SettingsValues::KeyExists());
}

// A stored value that the settings load cannot use: the options command opens the sheet on the
// page that holds it, with the value shown where the page can show it, and OK with a good one
// lets the settings load, and the training with them.
TEST_F(OptionsSheetTest, TheOptionsCommandOpensOnThePageOfAValueThatCannotBeUsed) {
  using Step = ScriptedUser::Step;
  // One stored value that cannot be used, and how to mend it. Some are out of range, such as a
  // table read size of 1 where 50 is the least; others have the wrong registry type, such as a
  // training file stored as REG_BINARY. The steps in browsers answer dialogs that mend opens.
  const struct Case {
    const char* name;
    DWORD type;
    std::string bytes;
    int tab;
    int field;          // shows the stored value
    std::string shown;  // "" where the page cannot show it
    std::function<void(HWND page)> mend;
    std::vector<Step> browsers;
  } cases[] = {
      {"Table Read Size",
       REG_DWORD,
       SettingsValues::Bytes<DWORD>(1),
       0,
       IDC_TABLE_READ_SIZE,
       "1",
       [](HWND page) { Type(page, IDC_TABLE_READ_SIZE, "250"); },
       {}},
      {"Training File",
       REG_BINARY,
       "/x/training.dat",
       0,
       IDC_TRAINING_FILE,
       "",
       [](HWND page) { Type(page, IDC_TRAINING_FILE, "/x/training.dat"); },
       {}},
      {"Spam Threshold",
       REG_BINARY,
       SettingsValues::Bytes(1.5f),
       2,
       IDC_SPAM_THRESHOLD,
       "1.5",
       [](HWND page) { Type(page, IDC_SPAM_THRESHOLD, "0.8"); },
       {}},
      {"Combination Max",
       REG_DWORD,
       SettingsValues::Bytes<DWORD>(0),
       2,
       IDC_COMBINATION_MAX,
       "0",
       [](HWND page) { Type(page, IDC_COMBINATION_MAX, "20"); },
       {}},
      {"Spam Folder",
       REG_DWORD,
       SettingsValues::Bytes<DWORD>(1),
       1,
       IDC_SPAM_FOLDER,
       "",
       [](HWND page) { Click(page, IDC_BROWSE_SPAM); },
       {[](HWND browser) {
         Type(browser, IDC_FOLDER_PATH, "Mailbox/Corvane");
         Click(browser, IDOK);
       }}},
  };
  // Starts from settings that load. Since each round mends its value before the next begins, one
  // bad value at a time decides which tab opens.
  ASSERT_TRUE(addin_->LoadSettings());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsValues::Set(c.name, c.type, c.bytes);
    EXPECT_FALSE(addin_->LoadSettings());
    ASSERT_TRUE(VodivEreziProbe::Repair(*addin_));
    VodivEreziProbe::SetTrainingLoaded(*addin_,
                                       false);  // as a connection that could not load the settings

    // Begins after the failed load, so the count below covers what the options command reports and
    // nothing earlier.
    ScopedEventLogCapture events;
    ScriptedUser user;
    user.Then([&](HWND sheet) {
      EXPECT_EQ(SelectedTab(sheet), c.tab);
      const HWND page = ActivePage(sheet);
      EXPECT_EQ(WindowText(::GetDlgItem(page, c.field)), c.shown);
      c.mend(page);
      Settle(sheet);
      Click(sheet, IDOK);
    });
    // Queued after the sheet's own step, because the folder dialog opens while that step is
    // running: the Spam Folder case clicks the browse button in mend.
    for (const Step& browser : c.browsers) user.Then(browser);
    addin_->OnOptionsClick(nullptr, nullptr);

    EXPECT_FALSE(VodivEreziProbe::Repair(*addin_));
    EXPECT_TRUE(VodivEreziProbe::TrainingLoaded(*addin_));
    // Compares type and bytes together, so a value rewritten with the right type counts as
    // changed.
    EXPECT_NE(SettingsValues::Get(c.name), std::make_pair(c.type, c.bytes));
    EXPECT_EQ(events.records().size(), 1u);
    for (const EventRecord& record : events.records()) {
      EXPECT_EQ(record.eventId, static_cast<DWORD>(kEventSettingsSaved));
      EXPECT_EQ(record.type, EVENTLOG_INFORMATION_TYPE);
    }
  }
}

// Only a sheet that wrote the settings says so: Apply then Cancel does, Cancel alone does not.
TEST_F(OptionsSheetTest, ASavedSheetIsReportedOnce) {
  // One capture and one scripted user span both sheets: the first must leave the log empty, and
  // the single record at the end then belongs to the second.
  ScopedEventLogCapture events;
  ScriptedUser user;
  user.Then([](HWND sheet) { Click(sheet, IDCANCEL); });
  EXPECT_EQ(addin_->ShowOptions(OptionsPageSet::kAllPages), IDCANCEL);
  EXPECT_TRUE(events.records().empty());
  user.Then([](HWND sheet) {
    Type(ActivePage(sheet), IDC_TABLE_READ_SIZE, "300");
    // Apply commits the page, so the save is reported although the sheet then ends with Cancel,
    // and the 300 stays stored.
    Click(sheet, ID_APPLY_NOW);
    Settle(sheet);
    Click(sheet, IDCANCEL);
  });
  EXPECT_EQ(addin_->ShowOptions(OptionsPageSet::kAllPages), IDCANCEL);
  // Stops the test here if the count is wrong, as the next line reads the first record.
  ASSERT_EQ(events.records().size(), 1u);
  EXPECT_EQ(events.records()[0].eventId, static_cast<DWORD>(kEventSettingsSaved));
  EXPECT_EQ(SettingsValues::Get("Table Read Size"),
            std::make_pair(REG_DWORD, SettingsValues::Bytes<DWORD>(300)));
}

}  // namespace
