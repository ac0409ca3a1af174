// The options sheet's page sets.
#ifndef ADDIN_OPTIONS_SHEET_H
#define ADDIN_OPTIONS_SHEET_H

// Which pages ShowOptions shows; each set ends with the About page.
enum class OptionsPageSet {
  kAllPages,        // General, Folder Options, Filter Options, About
  kGeneralPageOnly,  // General, About
  kFolderPageOnly,   // Folder Options, About
};

#endif  // ADDIN_OPTIONS_SHEET_H
