// The options sheet's page sets.
#ifndef ADDIN_OPTIONS_SHEET_H
#define ADDIN_OPTIONS_SHEET_H

// Which pages ShowOptions shows, in this order; each set ends with the About page, and its
// first page is selected when the sheet opens.
enum class OptionsPageSet {
  kAllPages = 0,         // General, Folder Options, Filter Options, About
  kGeneralPageOnly = 1,  // General, About
  kFolderPageOnly = 2,   // Folder Options, About
  kFilterPageOnly = 3,   // Filter Options, About
};

#endif  // ADDIN_OPTIONS_SHEET_H
