// The options sheet's page sets.
#ifndef ADDIN_OPTIONS_SHEET_H
#define ADDIN_OPTIONS_SHEET_H

#include "platform/window.h"

// Which pages ShowOptions shows, in this order; each set ends with the About page, and its
// first page is selected when the sheet opens.
enum class OptionsPageSet {
  kAllPages = 0,         // General, Folder Options, Filter Options, About
  kGeneralPageOnly = 1,  // General, About
  kFolderPageOnly = 2,   // Folder Options, About
  kFilterPageOnly = 3,   // Filter Options, About
};

// The pages of the options sheet, in tab order.
enum class OptionsPage {
  kGeneral,  // "MAPI Profile", "Training File", "Table Read Size"
  kFolder,   // "Spam Folder" and the "NonSpam Folders" subkey
  kFilter,   // "NonSpam Bias", "Combination Max", "Spam Threshold"
  kAbout,
};

// For tests: the window of page `index` (in tab order) of the sheet ShowOptions shows now; null
// when no sheet is shown or the page has not been displayed yet.
HWND OptionsPageWindowForTesting(int index);

#endif  // ADDIN_OPTIONS_SHEET_H
