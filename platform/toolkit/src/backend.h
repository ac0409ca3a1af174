// Where windows are shown: the back end, chosen once per process.
//
// The window model (handles, texts, states, the message queue) is the toolkit's own; a back
// end only shows it. Each back end renders dialogs through views, shows message boxes, and
// knows the screen and the fonts. The console back end is always there; a desktop back end
// is taken instead when one is built and a display is present (backend_choice.h).
//
// A property page is a dialog of its own (its template has DS_CONTROL and WS_CHILD) whose
// parent, GetParent, is its sheet: its view is made when the page is first displayed, its
// rectangle is in the sheet's coordinates (the display area of the sheet's tab control), and
// it is visible only while it is the selected page of a visible sheet. The page's window is
// one of the sheet's controls in the model, but answers to no control id.
#ifndef PLATFORM_TOOLKIT_BACKEND_H
#define PLATFORM_TOOLKIT_BACKEND_H

#include <memory>
#include <string>

#include "dialog_units.h"
#include "platform/dialog_template.h"
#include "platform/window.h"
#include "window_table.h"

namespace toolkit {

// How a back end shows one dialog. It reads what it shows from the window model, and is told
// of every change to the dialog or its controls. It is destroyed with the dialog's window
// (hidden first).
class DialogView {
 public:
  virtual ~DialogView() = default;
  virtual void Changed(HWND window, Change change) = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;

  virtual FontMetrics MeasureFont(const std::string& name, int pointSize) = 0;
  virtual RECT Screen() = 0;

  // A view for the new dialog `dialog` (its controls made, nothing shown yet); null when this
  // back end cannot show such a dialog, which then fails to be made.
  virtual std::unique_ptr<DialogView> CreateView(HWND dialog, const DialogTemplate& dialogTemplate,
                                                 bool modal) = 0;

  // Shows a message box and returns the button chosen; `text` and `caption` are never null.
  virtual int ShowMessageBox(HWND owner, const std::string& text, const std::string& caption,
                             UINT type) = 0;

  // The system cursor `id` (IDC_*) becomes the current one; 0 hides the cursor.
  virtual void ShowCursor(int id) = 0;

  // The dialog whose Cancel command the interrupt key (Ctrl-C, SIGINT) is; null for none.
  virtual HWND InterruptTarget() = 0;

  // Writes a picture of the shown dialog `dialog` to the PNG file `path`; false when it is not
  // shown, the file cannot be written, or this back end draws no pictures.
  virtual bool SaveWindowImage(HWND /*dialog*/, const std::string& /*path*/) { return false; }
};

// The process's back end, chosen on first use.
Backend& CurrentBackend();

// Puts `backend` in place of the chosen one (null: choose again on next use). For tests.
PLATFORM_API void SetBackendForTesting(std::unique_ptr<Backend> backend);

}  // namespace toolkit

#endif  // PLATFORM_TOOLKIT_BACKEND_H
