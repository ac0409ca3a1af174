/*
 * Drives the options sheet through window messages and scripted user actions, then checks the
 * tabs, the return code, the registry and the add-in's own fields. Scripts are queued on a
 * ScriptedUser before the call that opens the sheet, because that call returns only once the sheet
 * has ended. ShowOptions is called directly where the sheet itself is under test; OnOptionsClick
 * and LoadSettings are used where it matters what the add-in does with the result. Message boxes
 * raised on the way are collected by the fixture and compared with the expected texts.
 */
#include "options_sheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "addin_test_support.h"
#include "dialogs.h"
#include "platform/mapi_profiles.h"
#include "storewick_binding.h"
#include "testing/mail_fixture.h"
#include "ui_test_support.h"
#include "vodiv_erezi.h"

namespace {

// The caption comes back through a std::string whose address travels in LPARAM, so the receiver
// must treat it as that type and not as a Win32 TCITEM.
std::vector<std::string> Tabs(HWND sheet) {
  const HWND tab = ::GetDlgItem(sheet, AFX_IDC_TAB_CONTROL);
  std::vector<std::string> captions;
  const auto count = ::SendMessage(tab, TCM_GETITEMCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    std::string caption;
    ::SendMessage(tab, TCM_GETITEMTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&caption));
    captions.push_back(caption);
  }
  return captions;
}

int SelectedTab(HWND sheet) {
  return static_cast<int>(
      ::SendMessage(::GetDlgItem(sheet, AFX_IDC_TAB_CONTROL), TCM_GETCURSEL, 0, 0));
}

// The current page can refuse the switch when a field is invalid, so a test that depends on it
// reads SelectedTab afterwards. With all pages shown, 0 is General, 1 Folder Options, 2 Filter
// Options and 3 About.
void SelectTab(HWND sheet, int index) {
  UserSelectTab(::GetDlgItem(sheet, AFX_IDC_TAB_CONTROL), index);
  Settle(sheet);
}

// The selected page's window: the page a control with the focus sits on.
HWND ActivePage(HWND sheet) {
  // Works only while a control directly on the page has the focus. With the focus on the tab
  // control or a sheet button, the parent is the sheet itself and the expectation fails.
  const HWND focus = ::GetFocus();
  const HWND page = focus == nullptr ? nullptr : ::GetParent(focus);
  EXPECT_TRUE(page != nullptr && page != sheet && ::GetParent(page) == sheet);
  return page;
}

class OptionsSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(storewick::OpenDefaultMessageStore(mail_.session(), store_.Put()), S_OK);
    ASSERT_EQ(VodivErezi::Create(nullptr, IVodivErezi::iid, part_.PutVoid()), S_OK);
    // The downcast holds because VodivErezi::Create made the object. The pointer owns nothing and
    // is good only while part_ holds its reference.
    addin_ = static_cast<VodivErezi*>(part_.Get());
    addin_->m_pStore = store_.Get();
  }

  // Order matters: home_ is built from mail_'s directory, so mail_ comes first, and destruction in
  // reverse releases part_ and store_ before the mail they were opened on.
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
      // Nothing has been edited yet, so there is nothing to apply.
      EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(sheet, ID_APPLY_NOW)));
      UserClose(sheet);
    });
    EXPECT_EQ(addin_->ShowOptions(c.pages), IDCANCEL);
    EXPECT_EQ(addin_->m_strProductName, "Corvane");
  }
  EXPECT_FALSE(SettingsValues::KeyExists());  // reading the settings creates nothing
}

// A page commits only if it was displayed, edited or not. The first run shows General alone; the
// second jumps from tab 0 to tab 2, so Folder Options is passed over both times.
TEST_F(OptionsSheetTest, OkCommitsEveryPageDisplayedAndNoOther) {
  ScriptedUser user;
  user.Then([](HWND sheet) { Click(sheet, IDOK); });
  EXPECT_EQ(addin_->ShowOptions(OptionsPageSet::kAllPages), IDOK);
  EXPECT_TRUE(SettingsValues::Get("Table Read Size"));  // General, displayed first
  EXPECT_FALSE(SettingsValues::Get("Spam Folder"));     // Folder Options, never displayed
  EXPECT_FALSE(SettingsValues::Get("Spam Threshold"));  // Filter Options, never displayed

  user.Then([](HWND sheet) {
    SelectTab(sheet, 2);
    EXPECT_EQ(SelectedTab(sheet), 2);
    SelectTab(sheet, 3);
    Click(sheet, IDOK);  // from the About page: the Filter page was displayed, unedited
  });
  EXPECT_EQ(addin_->ShowOptions(OptionsPageSet::kAllPages), IDOK);
  // 0x3F666666 is the bit pattern of 0.9f, the built-in threshold, which is written although
  // nobody typed it.
  EXPECT_EQ(SettingsValues::Get("Spam Threshold"),
            std::make_pair(REG_BINARY, SettingsValues::Bytes<std::uint32_t>(0x3F666666)));
  EXPECT_EQ(SettingsValues::Get("Combination Max"),
            std::make_pair(REG_DWORD, SettingsValues::Bytes<DWORD>(15)));
  EXPECT_FALSE(SettingsValues::Get("Spam Folder"));
}

// 49 is just below the lowest accepted value, 50, so the tab switch, OK and Apply each raise one
// box and leave the sheet on tab 0 with nothing stored; 60 then lets the switch and OK through.
TEST_F(OptionsSheetTest, AnInvalidFieldBlocksTabSwitchOkAndApplyUntilCorrected) {
  ScriptedUser user;
  user.Then([&](HWND sheet) {
    // Kept for the whole script, because ActivePage follows the focus and would give another page
    // after a switch.
    const HWND page = ActivePage(sheet);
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
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(page, IDC_TABLE_READ_SIZE));
    Type(page, IDC_TABLE_READ_SIZE, "60");
    SelectTab(sheet, 1);
    EXPECT_EQ(SelectedTab(sheet), 1);
    Click(sheet, IDOK);
  });
  EXPECT_EQ(addin_->ShowOptions(OptionsPageSet::kAllPages), IDOK);
  // Three refusals, then the folder page's commit of its empty list.
  ASSERT_EQ(boxes_.boxes().size(), 4u);
  // The folder page was displayed, so it commits too and complains of its empty list, yet the
  // sheet still ends with IDOK.
  EXPECT_EQ(boxes_.boxes()[3].text, "You must have at least one NonSpam folder.");
  for (const ShownBox& box :
       std::vector<ShownBox>(boxes_.boxes().begin(), boxes_.boxes().begin() + 3)) {
    EXPECT_EQ(box.text, "Please enter a whole number between 50 and 2000000000.");
    EXPECT_EQ(box.caption, "Corvane Configuration");
    // The mask keeps only the icon bits, so the box's choice of buttons does not affect the
    // comparison.
    EXPECT_EQ(box.type & 0xF0, MB_ICONWARNING);
  }
  EXPECT_EQ(SettingsValues::Get("Table Read Size"),
            std::make_pair(REG_DWORD, SettingsValues::Bytes<DWORD>(60)));
}

TEST_F(OptionsSheetTest, TheToolbarCommandReloadsTheSettingsAfterOkOnly) {
  ASSERT_TRUE(addin_->LoadSettings());
  ASSERT_EQ(addin_->m_fSpamThreshold, 0.9f);
  // Captures by value, since the script returned here runs after the parameters of this call are
  // gone.
  const auto setThreshold = [](const char* threshold, int lastButton) {
    return [=](HWND sheet) {
      SelectTab(sheet, 2);
      Type(ActivePage(sheet), IDC_SPAM_THRESHOLD, threshold);
      Click(sheet, ID_APPLY_NOW);
      Settle(sheet);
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
  // The registry now holds 0.7 while the add-in in memory still has 0.9; only IDOK brings the two
  // together, as the second round shows with 0.75.
  EXPECT_EQ(addin_->m_fSpamThreshold, 0.9f);
  {
    ScriptedUser user;
    user.Then(setThreshold("0.75", IDOK));
    addin_->OnOptionsClick(nullptr, &cancelDefault);
  }
  EXPECT_EQ(addin_->m_fSpamThreshold, 0.75f);
}

TEST_F(OptionsSheetTest, AFolderRemovedAndOkFromTheToolbarIsGoneAfterTheReload) {
  mail_.MakeFolder("Work");
  ASSERT_TRUE(addin_->LoadSettings());  // lists the Inbox
  // Added behind the add-in's back, so a second LoadSettings is needed before the list in memory
  // holds both folders.
  SettingsValues::Set("Work", REG_SZ, SettingsValues::Sz("Mailbox/Work"), "NonSpam Folders");
  ASSERT_TRUE(addin_->LoadSettings());
  ASSERT_EQ(addin_->m_nonSpamFolders, (std::list<std::string>{"Mailbox/Inbox", "Mailbox/Work"}));
  ScriptedUser user;
  user.Then([](HWND sheet) {
    SelectTab(sheet, 1);
    const HWND page = ActivePage(sheet);
    // Entry 0 is Mailbox/Inbox, the first of the two, so Mailbox/Work is what remains.
    UserSelectEntry(::GetDlgItem(page, IDC_NONSPAM_LIST), 0);
    Click(page, IDC_REMOVE_NONSPAM);
    Click(sheet, IDOK);
  });
  VARIANT_BOOL cancelDefault = VARIANT_FALSE;
  addin_->OnOptionsClick(nullptr, &cancelDefault);
  EXPECT_EQ(addin_->m_nonSpamFolders, std::list<std::string>{"Mailbox/Work"});
}

TEST_F(OptionsSheetTest, TheStartUpCheckOpensTheGeneralPageWhenNoProfileIsKnown) {
  HKEY profiles = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kMapiProfilesKey, 0, KEY_READ | KEY_WRITE, &profiles),
            ERROR_SUCCESS);
  RegDeleteValue(profiles, "DefaultProfile");
  RegCloseKey(profiles);
  // Cancel has to come first: it leaves the profile unset, so the next LoadSettings opens the
  // sheet again. After OK the profile is stored and there would be no reason to ask.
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
    EXPECT_EQ(user.shown(), 1);
  }
  EXPECT_EQ(addin_->m_strMapiProfile, "Test");
  EXPECT_EQ(SettingsValues::Get("MAPI Profile"),
            std::make_pair(REG_SZ, SettingsValues::Sz("Test")));
}

// No ScriptedUser is set up, so the sheet must end by itself; a call that waited for an answer
// would hang the test.
TEST_F(OptionsSheetTest, ASheetThatCannotBeShownCountsAsCancelled) {
  ScopedConsoleCapture console;  // no terminal, input at its end
  EXPECT_EQ(addin_->ShowOptions(OptionsPageSet::kGeneralPageOnly), IDCANCEL);
  EXPECT_FALSE(SettingsValues::KeyExists());
}

}  // namespace
