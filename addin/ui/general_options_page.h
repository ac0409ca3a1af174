// CGeneralOptionsPage: the "General" tab of the options sheet: the mail profile, the training
// data file and the number of rows asked for per read of a message table.
//
// First display reads "Training File", "MAPI Profile" and "Table Read Size" from the settings
// key (a missing key leaves the fields empty and the size at 100) and lists the mail profiles
// in the order the registry enumerates them, selecting the one whose name is exactly the stored
// profile (letter case counts). Leaving the page takes the training file as typed and the table
// size as the whole number at the start of its field, which must lie in 50..2000000000.
// Commit writes the selected profile (when an entry is selected; with none, the stored profile
// stays as it is), the training file and the table size. A changed selection or an edit of
// either field marks the page changed.
#ifndef ADDIN_UI_GENERAL_OPTIONS_PAGE_H
#define ADDIN_UI_GENERAL_OPTIONS_PAGE_H

#include <cstdint>
#include <string>

#include "platform/toolkit.h"

class CGeneralOptionsPage : public CPropertyPage {
 public:
  CGeneralOptionsPage();
  ~CGeneralOptionsPage() override;

  std::string m_strTrainingFile;
  std::string m_strProfile;  // the stored profile, to preselect the list
  CComboBox m_cbProfile;     // control 203
  std::uint32_t m_nTableReadSize = 100;

  // Reads the fields again (a page that is not the selected one is read too) and writes
  // nothing when one is refused; the sheet then selects this page.
  BOOL OnApply() override;

 protected:
  // The event table: the profile chosen, the two fields edited.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void DoDataExchange(CDataExchange* exchange) override;
  BOOL OnInitDialog() override;
  // The commit handler.
  void OnOK() override;
};

#endif  // ADDIN_UI_GENERAL_OPTIONS_PAGE_H
