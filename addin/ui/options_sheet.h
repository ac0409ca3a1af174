// ShowOptions: the options sheet, "<product> Configuration".
#ifndef ADDIN_OPTIONS_SHEET_H
#define ADDIN_OPTIONS_SHEET_H

#include "options_pages.h"
#include "platform/window.h"

// Shows the options sheet owned by `owner` with `pages`, `selected` selected when the set
// holds it (else the set's first page); IDOK or IDCANCEL. When OK or Apply committed a page,
// reports kEventSettingsSaved.
int ShowOptions(HWND owner, OptionsPageSet pages, OptionsPage selected = OptionsPage::kGeneral);

// For tests: the window of page `index` (in tab order) of the sheet ShowOptions shows now; null
// when no sheet is shown or the page has not been displayed yet.
HWND OptionsPageWindowForTesting(int index);

#endif  // ADDIN_OPTIONS_SHEET_H
