/*
 * Checks the text by itself, then as shown by the page in a running property sheet, first alone
 * and then after a visit to the filter page. A scripted user drives the modal sheet, and the
 * settings are counted once it has closed.
 */
#include "about_page.h"

#include <gtest/gtest.h>

#include <string>

#include "dialogs.h"
#include "filter_options_page.h"
#include "testing/scoped_registry.h"
#include "ui_test_support.h"

namespace {

TEST(AboutTextTest, StartsWithNameAndVersionAndJoinsLinesWithCrLf) {
  const std::string text = AboutText();
  EXPECT_EQ(text.substr(0, text.find("\r\n")), "Corvane 1.0.1002");
  EXPECT_NE(text.find("\r\n\r\n"), std::string::npos);  // blank lines between the parts
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
    EXPECT_EQ(text[at - 1], '\r') << "a line feed without carriage return at " << at;
  }
}

TEST(AboutPageTest, ShowsTheTextWhetherOrNotAnotherPageWasShownAndWritesNothing) {
  ScopedRegistry registry;
  AnsweredBoxes boxes;
  // One value exists beforehand, so a count of exactly 1 after the sheet closes shows that the run
  // added none.
  SettingsValues::Set("Training File", REG_SZ, SettingsValues::Sz("t.dat"));
  for (const bool visitFilterFirst : {false, true}) {
    SCOPED_TRACE(visitFilterFirst);
    CFilterOptionsPage filter;
    CAboutPage about;
    CPropertySheet sheet("Corvane Configuration");
    if (visitFilterFirst) sheet.AddPage(&filter);
    sheet.AddPage(&about);
    ScriptedUser user;
    user.Then([&](HWND dialog) {
      if (visitFilterFirst) {
        UserSelectTab(::GetDlgItem(dialog, AFX_IDC_TAB_CONTROL), 1);
        Settle(dialog);
      }
      // A property page gets its window when it is first shown, so in the second run this holds
      // only after the tab was selected.
      ASSERT_NE(about.m_hWnd, nullptr);
      EXPECT_EQ(WindowText(::GetDlgItem(about.m_hWnd, IDC_ABOUT_TEXT)), AboutText());
      // OK would commit the filter page too.
      Click(dialog, visitFilterFirst ? IDCANCEL : IDOK);
    });
    sheet.DoModal();
    EXPECT_EQ(SettingsValues::All(nullptr).size(), 1u);
    EXPECT_TRUE(boxes.boxes().empty());
  }
}

}  // namespace
