/*
 * Drives the general page through ShowPage with scripted clicks and typing, and checks the
 * controls while the sheet is up and the registry after it has closed. Profiles are created first,
 * then settings are stored, because the page reads both once, at first display. Tests that loop
 * over cases either clear what a case stored or open a registry of their own for each case, so
 * that no case sees another's values.
 */
#include "general_options_page.h"

#include <gtest/gtest.h>

#include <string>

#include "dialogs.h"
#include "platform/mapi_profiles.h"
#include "testing/scoped_registry.h"
#include "ui_test_support.h"

namespace {

class GeneralOptionsPageTest : public ::testing::Test {
 protected:
  // The names are created in an order that is not alphabetical, so a list that sorted them would
  // fail the order check.
  void SetUp() override {
    for (const char* name : {"Zeta", "Test", "alpha"}) {
      ASSERT_EQ(CreateProfile(name, "/nowhere/" + std::string(name)), S_OK);
    }
  }

  // Gives the index of the selected profile, or -1 (CB_ERR) when none is selected.
  static int Selected(HWND page) {
    return static_cast<int>(
        ::SendMessage(::GetDlgItem(page, IDC_MAPI_PROFILE), CB_GETCURSEL, 0, 0));
  }

  ScopedRegistry registry_;
  AnsweredBoxes boxes_;
};

TEST_F(GeneralOptionsPageTest, ListsProfilesInRegistryOrderAndSelectsTheExactName) {
  const struct {
    const char* stored;  // null: no "MAPI Profile"
    int selected;
  } cases[] = {{"Test", 1}, {"test", -1}, {"Nobody", -1}, {nullptr, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored == nullptr ? "(none)" : c.stored);
    // Makes the settings key exist even in the case without a stored profile, so that case tests a
    // missing value, not a missing key.
    SettingsValues::Set("Training File", REG_SZ, SettingsValues::Sz("x"));
    if (c.stored != nullptr)
      SettingsValues::Set("MAPI Profile", REG_SZ, SettingsValues::Sz(c.stored));
    CGeneralOptionsPage page;
    ShowPage(page, [&](HWND sheet, HWND pageWindow) {
      ASSERT_EQ(page.m_cbProfile.GetCount(), 3);
      std::string names;
      for (int i = 0; i < 3; ++i) {
        std::string name;
        page.m_cbProfile.GetLBText(i, name);
        names += name + ";";
      }
      EXPECT_EQ(names, "Zeta;Test;alpha;");
      EXPECT_EQ(Selected(pageWindow), c.selected);
      // Filling the page is no edit.
      EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(sheet, ID_APPLY_NOW)));
      UserClose(sheet);
    });
    // The cases share one registry, so the profile is deleted after each; otherwise the last case,
    // which stores none, would still find "Nobody".
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, SettingsValues::kPath, 0, nullptr, 0,
                             KEY_READ | KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegDeleteValue(key, "MAPI Profile");
    RegCloseKey(key);
  }
}

TEST_F(GeneralOptionsPageTest, ShowsTheStoredValuesOrTheBuiltInSize) {
  // A stored 49 is shown although the page would refuse it on leaving. A value of another type,
  // such as the string "300", is not taken as a number, so the built-in 100 stays, as it does
  // without a key.
  const struct {
    bool keyExists;
    DWORD sizeType;
    std::string sizeBytes;
    const char* file;
    const char* size;
  } cases[] = {
      {true, REG_DWORD, SettingsValues::Bytes<DWORD>(49), "/home/u/t.dat", "49"},
      {true, REG_SZ, SettingsValues::Sz("300"), "/home/u/t.dat", "100"},
      {true, REG_BINARY, std::string(8, '\1'), "/home/u/t.dat", "100"},
      {false, REG_NONE, "", "", "100"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    // Hides the three profiles from SetUp, so the two created next are the whole list.
    ScopedRegistry registry;
    for (const char* name : {"Zeta", "Test"}) CreateProfile(name, "/nowhere");
    if (c.keyExists) {
      SettingsValues::Set("Training File", REG_SZ, SettingsValues::Sz(c.file));
      SettingsValues::Set("Table Read Size", c.sizeType, c.sizeBytes);
    }
    CGeneralOptionsPage page;
    ShowPage(page, [&](HWND sheet, HWND pageWindow) {
      EXPECT_EQ(WindowText(::GetDlgItem(pageWindow, IDC_TRAINING_FILE)), c.file);
      EXPECT_EQ(WindowText(::GetDlgItem(pageWindow, IDC_TABLE_READ_SIZE)), c.size);
      EXPECT_EQ(page.m_cbProfile.GetCount(), 2);  // listed even without the settings key
      EXPECT_EQ(Selected(pageWindow), -1);
      UserClose(sheet);
    });
  }
}

TEST_F(GeneralOptionsPageTest, TakesTheNumberAtTheStartOfTheTableSizeWithinItsRange) {
  // Blanks are skipped and digits read up to the first other character: "200 words" gives 200 and
  // "  75" gives 75. "-60" fails at its first character, "49" lies below the range, and
  // "2000000001" passes the limit at its last digit.
  const struct {
    const char* text;
    bool accepted;
    DWORD stored;
  } cases[] = {
      {"200 words", true, 200}, {"50", true, 50},    {"2000000000", true, 2000000000},
      {"  75", true, 75},       {"", false, 0},      {"49", false, 0},
      {"2000000001", false, 0}, {"words", false, 0}, {"-60", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    ScopedRegistry registry;
    AnsweredBoxes boxes;
    CGeneralOptionsPage page;
    const INT_PTR result = ShowPage(page, [&](HWND sheet, HWND pageWindow) {
      const HWND field = ::GetDlgItem(pageWindow, IDC_TABLE_READ_SIZE);
      Type(pageWindow, IDC_TABLE_READ_SIZE, c.text);
      Settle(sheet);
      EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(sheet, ID_APPLY_NOW)));
      Click(sheet, IDOK);
      Settle(sheet);
      if (c.accepted) return;
      // Refused: warned, the field focused with its text selected, the sheet still open.
      ASSERT_EQ(boxes.boxes().size(), 1u);
      EXPECT_EQ(boxes.boxes()[0].text, "Please enter a whole number between 50 and 2000000000.");
      EXPECT_EQ(::GetFocus(), field);
      // EM_GETSEL returns the start in the low word and the end in the high word, so "words" gives
      // 0 and 5, and the empty text 0 and 0.
      const auto selection = static_cast<DWORD>(::SendMessage(field, EM_GETSEL, 0, 0));
      EXPECT_EQ(LOWORD(selection), 0);
      EXPECT_EQ(HIWORD(selection), std::string(c.text).size());
      EXPECT_TRUE(::IsWindowVisible(sheet));
      Click(sheet, ID_APPLY_NOW);  // refused too
      Settle(sheet);
      EXPECT_EQ(boxes.boxes().size(), 2u);
      UserClose(sheet);
    });
    EXPECT_EQ(result, c.accepted ? IDOK : IDCANCEL);
    // Nothing stored a size in this case's registry beforehand, so a value found here was written
    // by the commit.
    const auto stored = SettingsValues::Get("Table Read Size");
    if (c.accepted) {
      ASSERT_TRUE(stored);
      EXPECT_EQ(stored->first, REG_DWORD);
      EXPECT_EQ(stored->second, SettingsValues::Bytes<DWORD>(c.stored));
      EXPECT_TRUE(boxes.boxes().empty());
    } else {
      EXPECT_FALSE(stored);
    }
  }
}

TEST_F(GeneralOptionsPageTest, CommitWritesTheChosenProfileAndAnyTrainingFileText) {
  SettingsValues::Set("MAPI Profile", REG_SZ, SettingsValues::Sz("Zeta"));
  SettingsValues::Set("Training File", REG_SZ, SettingsValues::Sz("/old/training.dat"));
  CGeneralOptionsPage page;
  const INT_PTR result = ShowPage(page, [&](HWND sheet, HWND pageWindow) {
    UserSelectEntry(::GetDlgItem(pageWindow, IDC_MAPI_PROFILE), 2);
    Settle(sheet);
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(sheet, ID_APPLY_NOW)));
    Type(pageWindow, IDC_TRAINING_FILE, "");
    Click(sheet, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(SettingsValues::Get("MAPI Profile"),
            std::make_pair(REG_SZ, SettingsValues::Sz("alpha")));
  // An emptied field is written as an empty string, which is its terminating null alone, and does
  // not leave the old path in place.
  EXPECT_EQ(SettingsValues::Get("Training File"), std::make_pair(REG_SZ, std::string(1, '\0')));
  EXPECT_EQ(SettingsValues::Get("Table Read Size"),
            std::make_pair(REG_DWORD, SettingsValues::Bytes<DWORD>(100)));
}

// "test" differs from the profile "Test" in case, so nothing is selected and the commit skips the
// profile. The table size, not stored before, shows that the commit did run.
TEST_F(GeneralOptionsPageTest, WithNoProfileSelectedTheStoredOneStays) {
  SettingsValues::Set("MAPI Profile", REG_SZ, SettingsValues::Sz("test"));
  CGeneralOptionsPage page;
  EXPECT_EQ(ShowPage(page, [&](HWND sheet, HWND) { Click(sheet, IDOK); }), IDOK);
  EXPECT_EQ(SettingsValues::Get("MAPI Profile"),
            std::make_pair(REG_SZ, SettingsValues::Sz("test")));
  EXPECT_TRUE(SettingsValues::Get("Table Read Size"));
}

// A training file of any length is shown whole and written back unchanged by OK, as the
// settings load reads it; so is a profile name that matches no profile.
TEST_F(GeneralOptionsPageTest, ALongTrainingFileIsShownAndWrittenBackWhole) {
  // Both strings exceed 260 characters, so a buffer of that size would cut them. The profile
  // matches no list entry, so the commit leaves its stored value untouched.
  const std::string trainingFile = "/data/" + std::string(300, 't') + "/training.dat";
  const std::string profile(300, 'p');
  SettingsValues::Set("Training File", REG_SZ, SettingsValues::Sz(trainingFile));
  SettingsValues::Set("MAPI Profile", REG_SZ, SettingsValues::Sz(profile));
  CGeneralOptionsPage page;
  const INT_PTR result = ShowPage(page, [&](HWND sheet, HWND pageWindow) {
    EXPECT_EQ(WindowText(::GetDlgItem(pageWindow, IDC_TRAINING_FILE)), trainingFile);
    Click(sheet, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(SettingsValues::Get("Training File"),
            std::make_pair(REG_SZ, SettingsValues::Sz(trainingFile)));
  EXPECT_EQ(SettingsValues::Get("MAPI Profile"),
            std::make_pair(REG_SZ, SettingsValues::Sz(profile)));
}

}  // namespace
