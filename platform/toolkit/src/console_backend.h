// The console back end: windows shown on a terminal, or on plain standard error.
//
// A cell is the unit of the screen: every font's average character is one cell wide and one
// high. Modeless dialogs that hold a progress bar are shown as live lines (console.h); when
// standard error is not a terminal each change of such a dialog's caption or status text (its
// static texts) while it is shown is one plain line instead. Modal dialogs are line forms
// (console_form.h) when the input can be read; a property page is part of its sheet's form.
// Message boxes are lines, questions are asked on the terminal or read from a form's input
// (message_box.h). Other dialogs cannot be shown.
#ifndef PLATFORM_TOOLKIT_CONSOLE_BACKEND_H
#define PLATFORM_TOOLKIT_CONSOLE_BACKEND_H

#include "backend.h"

namespace toolkit {

class ConsoleBackend : public Backend {
 public:
  FontMetrics MeasureFont(const std::string& name, int pointSize) override;
  RECT Screen() override;
  std::unique_ptr<DialogView> CreateView(HWND dialog, const DialogTemplate& dialogTemplate,
                                         bool modal) override;
  int ShowMessageBox(HWND owner, const std::string& text, const std::string& caption,
                     UINT type) override;
  void ShowCursor(int id) override;
  HWND InterruptTarget() override;
};

}  // namespace toolkit

#endif  // PLATFORM_TOOLKIT_CONSOLE_BACKEND_H
