/*
 * Runs the filter page in a real sheet and compares field texts, warnings and stored bytes. The
 * tables give each case a registry of its own, put values in it or type into the fields, and end
 * the sheet with a button. What counts as stored is read back from the registry after the sheet
 * has ended, not from the page's members.
 */
#include "filter_options_page.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

#include "dialogs.h"
#include "testing/scoped_registry.h"
#include "ui_test_support.h"

namespace {

// The four bytes of the float as they lie in memory, which is the form the page reads and writes.
std::string FloatBytes(float number) { return SettingsValues::Bytes(number); }

// Field contents as text, since the number format is under test too: 1/3 has to appear as
// 0.333333.
struct Shown {
  std::string bias;
  std::string combinationMax;
  std::string threshold;
};

Shown Fields(HWND page) {
  return {WindowText(::GetDlgItem(page, IDC_NONSPAM_BIAS)),
          WindowText(::GetDlgItem(page, IDC_COMBINATION_MAX)),
          WindowText(::GetDlgItem(page, IDC_SPAM_THRESHOLD))};
}

class FilterOptionsPageTest : public ::testing::Test {
 protected:
  // The settings key with one value that is no filter value, so that it exists.
  static void MakeKey() {
    SettingsValues::Set("Training File", REG_SZ, SettingsValues::Sz("t.dat"));
  }
  // Leaves out "Training File", which MakeKey stores, so it stays false after a refused commit
  // even though the key exists.
  static bool AnyFilterValueStored() {
    return SettingsValues::Get("NonSpam Bias") || SettingsValues::Get("Combination Max") ||
           SettingsValues::Get("Spam Threshold");
  }

  // Covers the tests without a table. It starts with no settings key, which the test of the empty
  // fields relies on by not calling MakeKey.
  ScopedRegistry registry_;
};

TEST_F(FilterOptionsPageTest, ShowsTheStoredValuesOrTheBuiltInOnes) {
  // One stored value per case; the other two fields have to show the built-in numbers. The cases
  // vary type and size separately: the bytes of 0.75 under REG_DWORD have the right size but the
  // wrong type, and eight zero bytes have the right type but the wrong size. Both fall back to
  // 0.9.
  const struct {
    const char* name;
    DWORD type;
    std::string bytes;
    Shown shown;
  } cases[] = {
      {"(fresh)", REG_NONE, "", {"2", "15", "0.9"}},
      {"Spam Threshold", REG_BINARY, FloatBytes(0.75f), {"2", "15", "0.75"}},
      {"Spam Threshold", REG_BINARY, FloatBytes(0.3f), {"2", "15", "0.3"}},  // shown, refused later
      {"Spam Threshold", REG_DWORD, FloatBytes(0.75f), {"2", "15", "0.9"}},
      {"Spam Threshold", REG_BINARY, std::string(8, '\0'), {"2", "15", "0.9"}},
      {"NonSpam Bias", REG_BINARY, FloatBytes(1.25f), {"1.25", "15", "0.9"}},
      {"NonSpam Bias", REG_BINARY, FloatBytes(1.0f / 3.0f), {"0.333333", "15", "0.9"}},
      {"NonSpam Bias", REG_DWORD, SettingsValues::Bytes<DWORD>(3), {"2", "15", "0.9"}},
      {"NonSpam Bias",
       REG_BINARY,
       SettingsValues::Bytes<std::uint32_t>(0x7FC00000u),
       {"2", "15", "0.9"}},  // not a number
      {"Combination Max", REG_DWORD, SettingsValues::Bytes<DWORD>(27), {"2", "27", "0.9"}},
      {"Combination Max", REG_BINARY, SettingsValues::Bytes<DWORD>(27), {"2", "15", "0.9"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.shown.bias + " " + c.shown.combinationMax + " " +
                 c.shown.threshold);
    // A new registry for each case, so that a threshold stored by one case cannot show up where a
    // later one expects 0.9.
    ScopedRegistry registry;
    MakeKey();
    // REG_NONE marks the case that stores nothing, where only the key itself exists.
    if (c.type != REG_NONE) SettingsValues::Set(c.name, c.type, c.bytes);
    CFilterOptionsPage page;
    ShowPage(page, [&](HWND sheet, HWND pageWindow) {
      const Shown shown = Fields(pageWindow);
      EXPECT_EQ(shown.bias, c.shown.bias);
      EXPECT_EQ(shown.combinationMax, c.shown.combinationMax);
      EXPECT_EQ(shown.threshold, c.shown.threshold);
      UserClose(sheet);
    });
  }
}

TEST_F(FilterOptionsPageTest, AcceptsThresholdsFromHalfToOneAndStoresTheFloatsBytes) {
  // Both limits are accepted themselves. "0.8 or so" counts as 0.8 because the number at the start
  // is enough, while an empty field has none. "1e-1" shows that the exponent is read: it means 0.1
  // and is refused, whereas a bare 1 would pass.
  const struct {
    const char* threshold;
    bool accepted;
    float stored;
  } cases[] = {{"0.5", true, 0.5f}, {"1", true, 1.0f},         {"0.49", false, 0},
               {"1.01", false, 0},  {"0.8 or so", true, 0.8f}, {"", false, 0},
               {"nan", false, 0},   {"1e-1", false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.threshold);
    ScopedRegistry registry;
    MakeKey();
    AnsweredBoxes boxes;
    CFilterOptionsPage page;
    const INT_PTR result = ShowPage(page, [&](HWND sheet, HWND pageWindow) {
      Type(pageWindow, IDC_SPAM_THRESHOLD, c.threshold);
      Settle(sheet);
      EXPECT_TRUE(
          ::IsWindowEnabled(::GetDlgItem(sheet, ID_APPLY_NOW)));  // edited the threshold only
      Click(sheet, IDOK);
      Settle(sheet);
      // An accepted OK is already ending the sheet. After a refusal the sheet stays open and must
      // be closed below, or DoModal would not return.
      if (c.accepted) return;
      ASSERT_EQ(boxes.boxes().size(), 1u);
      EXPECT_EQ(::GetFocus(), ::GetDlgItem(pageWindow, IDC_SPAM_THRESHOLD));
      UserClose(sheet);
    });
    EXPECT_EQ(result, c.accepted ? IDOK : IDCANCEL);
    if (c.accepted) {
      EXPECT_EQ(SettingsValues::Get("Spam Threshold"),
                std::make_pair(REG_BINARY, FloatBytes(c.stored)));
      // Only the threshold was typed, yet a commit writes all three values, so the built-in 2 and
      // 15 are now stored as well.
      EXPECT_EQ(SettingsValues::Get("NonSpam Bias"), std::make_pair(REG_BINARY, FloatBytes(2.0f)));
      EXPECT_EQ(SettingsValues::Get("Combination Max"),
                std::make_pair(REG_DWORD, SettingsValues::Bytes<DWORD>(15)));
    } else {
      EXPECT_FALSE(AnyFilterValueStored());
    }
  }
}

TEST_F(FilterOptionsPageTest, ReadsTheNumberAtTheStartOfEachField) {
  // The bias has no range, so 0 and -1.5 pass. The maximum is read as a whole number up to the
  // first other character: "1.5" gives 1, "many" gives nothing, and "0" is a number but fails the
  // range check, hence its different warning.
  const struct {
    const char* bias;
    const char* combinationMax;
    bool accepted;
    float storedBias;
    DWORD storedMax;
    const char* warning;
  } cases[] = {
      {"3 and more", "20", true, 3.0f, 20, nullptr},
      {"0", "15", true, 0.0f, 15, nullptr},
      {"-1.5", "15", true, -1.5f, 15, nullptr},
      {"x", "15", false, 0, 0, "Please enter a number."},
      {"2", "many", false, 0, 0, "Please enter a whole number."},
      {"2", "1.5", true, 2.0f, 1, nullptr},
      {"2", "0", false, 0, 0, "Please enter a whole number between 1 and 4294967295."},
      {"x", "many", false, 0, 0, "Please enter a number."},  // the first refusal only
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.bias) + " / " + c.combinationMax);
    ScopedRegistry registry;
    MakeKey();
    AnsweredBoxes boxes;
    CFilterOptionsPage page;
    ShowPage(page, [&](HWND sheet, HWND pageWindow) {
      Type(pageWindow, IDC_NONSPAM_BIAS, c.bias);
      Type(pageWindow, IDC_COMBINATION_MAX, c.combinationMax);
      Click(sheet, IDOK);
      Settle(sheet);
      if (!c.accepted) UserClose(sheet);
    });
    if (c.accepted) {
      EXPECT_TRUE(boxes.boxes().empty());
      EXPECT_EQ(SettingsValues::Get("NonSpam Bias"),
                std::make_pair(REG_BINARY, FloatBytes(c.storedBias)));
      EXPECT_EQ(SettingsValues::Get("Combination Max"),
                std::make_pair(REG_DWORD, SettingsValues::Bytes<DWORD>(c.storedMax)));
    } else {
      // Exactly one box, also where both fields are bad: the exchange ends at the bias and never
      // gets to the maximum.
      ASSERT_EQ(boxes.boxes().size(), 1u);
      EXPECT_EQ(boxes.boxes()[0].text, c.warning);
      EXPECT_FALSE(AnyFilterValueStored());
    }
  }
}

TEST_F(FilterOptionsPageTest, WithoutTheSettingsKeyTheFieldsAreEmptyUntilDefault) {
  AnsweredBoxes boxes;
  CFilterOptionsPage page;
  const INT_PTR result = ShowPage(page, [&](HWND sheet, HWND pageWindow) {
    const Shown empty = Fields(pageWindow);
    // The joined text is empty only if all three fields are.
    EXPECT_EQ(empty.bias + empty.combinationMax + empty.threshold, "");
    Click(sheet, IDOK);
    Settle(sheet);
    EXPECT_EQ(boxes.boxes().size(), 1u);  // refused
    EXPECT_TRUE(::IsWindowVisible(sheet));
    // The key is still missing here, so the commit after this click also has to create it.
    Click(pageWindow, IDC_FILTER_DEFAULT);
    Settle(sheet);
    const Shown shown = Fields(pageWindow);
    EXPECT_EQ(shown.bias, "2");
    EXPECT_EQ(shown.combinationMax, "15");
    EXPECT_EQ(shown.threshold, "0.9");
    Click(sheet, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  // The bit pattern of 0.9f is 3F666666. The value went into the field as the text "0.9" and was
  // read back from it, so this also shows that the round trip loses nothing.
  EXPECT_EQ(SettingsValues::Get("Spam Threshold"),
            std::make_pair(REG_BINARY, SettingsValues::Bytes<std::uint32_t>(0x3F666666)));
}

TEST_F(FilterOptionsPageTest, DefaultThenCancelWritesNothing) {
  MakeKey();
  // Differs from the built-in 0.9, so that a write by "Default" would be noticed.
  SettingsValues::Set("Spam Threshold", REG_BINARY, FloatBytes(0.6f));
  CFilterOptionsPage page;
  const INT_PTR result = ShowPage(page, [&](HWND sheet, HWND pageWindow) {
    Click(pageWindow, IDC_FILTER_DEFAULT);
    Settle(sheet);
    EXPECT_EQ(Fields(pageWindow).threshold, "0.9");
    Click(sheet, IDCANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(SettingsValues::Get("Spam Threshold"), std::make_pair(REG_BINARY, FloatBytes(0.6f)));
  // The bias was never stored; a commit would have added it as 2.
  EXPECT_FALSE(SettingsValues::Get("NonSpam Bias"));
}

}  // namespace
