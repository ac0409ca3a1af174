// Making dialog windows from templates.
#ifndef PLATFORM_TOOLKIT_DIALOG_MANAGER_H
#define PLATFORM_TOOLKIT_DIALOG_MANAGER_H

#include "platform/dialog_template.h"
#include "platform/window.h"

class CWnd;

namespace toolkit {

// Makes the dialog and its controls from `dialogTemplate` (sizes converted with the font's
// metrics), with `object` attached as its procedure; asks the back end for a view, sends
// WM_INITDIALOG (a nonzero answer gives the focus to the first tab stop), and shows the
// dialog when the template has WS_VISIBLE. Null when `owner` is neither null nor a window,
// `object` is attached already, or the back end cannot show the dialog.
//
// With `parent`, the dialog is a child dialog (a property page) inside the dialog `parent`:
// one of its controls, shown only while the parent is.
HWND CreateDialogWindow(const DialogTemplate& dialogTemplate, HWND owner, bool modal, CWnd* object,
                        HWND parent = nullptr);

// Whether a test's hook runs when modal dialogs are shown (toolkit_testing.h).
bool DialogShownHookIsSet();

}  // namespace toolkit

#endif  // PLATFORM_TOOLKIT_DIALOG_MANAGER_H
