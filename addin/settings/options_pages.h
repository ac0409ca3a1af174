// The options sheet's pages and page sets, as the settings name the page that holds a value.
#ifndef ADDIN_OPTIONS_PAGES_H
#define ADDIN_OPTIONS_PAGES_H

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

#endif  // ADDIN_OPTIONS_PAGES_H
