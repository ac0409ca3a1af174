// CFilterOptionsPage: the "Filter Options" tab: the nonspam bias factor, the combination
// maximum and the spam threshold.
//
// First display reads "NonSpam Bias", "Combination Max" and "Spam Threshold"; a value that is
// absent, of the wrong type or not 4 bytes shows the built-in one (2, 15, 0.9). When the
// settings key is not there at all the fields stay empty. Floats are shown with "%.*g" at 6
// digits. Leaving the page reads 205, 206, 208 in this order and stops at the first refusal:
// a number, a whole number from 1 up, and a number from 0.5 to 1. "Default" puts the built-in
// values in the fields; only a commit stores anything. Commit writes the bias and the
// threshold as the 4 bytes of the float (REG_BINARY) and the maximum as REG_DWORD.
#ifndef ADDIN_UI_FILTER_OPTIONS_PAGE_H
#define ADDIN_UI_FILTER_OPTIONS_PAGE_H

#include <cstdint>

#include "platform/toolkit.h"

// The built-in values.
inline constexpr float kBuiltInNonSpamBias = 2.0f;
inline constexpr std::uint32_t kBuiltInCombinationMax = 15;
inline constexpr float kBuiltInSpamThreshold = 0.9f;

class CFilterOptionsPage : public CPropertyPage {
 public:
  CFilterOptionsPage();
  ~CFilterOptionsPage() override;

  float m_fNonSpamBias = 0.0f;
  std::uint32_t m_nCombinationMax = 0;
  float m_fSpamThreshold = 0.0f;

  // Reads the fields again; writes nothing when one is refused (the sheet selects this page).
  BOOL OnApply() override;

 protected:
  // The event table: the three fields edited, and "Default".
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void DoDataExchange(CDataExchange* exchange) override;
  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  void OnDefault();
};

#endif  // ADDIN_UI_FILTER_OPTIONS_PAGE_H
