// Modal dialogs on the console: a line form.
//
// While a modal dialog is shown on the console, its form prints the dialog as lines: the
// caption, the tabs of a tab control, and the fields of the dialog and of its shown child
// dialogs (a property sheet's selected page), each numbered with the label before it in the
// template, then the push buttons by caption. It reads one command per line from the
// console's input (a terminal or a pipe), acts through the user's actions of user_input.h,
// and prints the form again when something in it changed. The end of the input is Cancel.
//
// Questions asked while a form is shown (MessageBox with Yes/No or OK/Cancel) are answered
// from the same input. After a warning that refused a field's text (the dialog put the focus
// on the field), the field is the one edited next: a line that is not a command is its new
// text, and edits of other fields are refused until it has been edited.
#ifndef PLATFORM_TOOLKIT_CONSOLE_FORM_H
#define PLATFORM_TOOLKIT_CONSOLE_FORM_H

#include <memory>
#include <string>
#include <vector>

#include "backend.h"
#include "console.h"

namespace toolkit {

class ConsoleForm final : public DialogView {
 public:
  ConsoleForm(Console& console, HWND dialog);
  ~ConsoleForm() override;
  ConsoleForm(const ConsoleForm&) = delete;
  ConsoleForm& operator=(const ConsoleForm&) = delete;

  void Changed(HWND window, Change change) override;

  // The form reading the input now (the last shown); null when none is.
  static ConsoleForm* Active();
  HWND Dialog() const { return dialog_; }
  // A warning message box was shown while this form was up.
  void Warned() { warned_ = true; }
  // Echoes a line read from a pipe, so that the transcript reads like a terminal's.
  void EchoAnswer(const std::string& line) const;

 private:
  struct Layout;

  void Start();
  void Stop();
  // Waits for the next line: at once when one is read already, else when the input has one.
  void Wait();
  void OnInput();
  void Execute(const std::string& line);
  void AfterCommand();
  void Render();
  void Prompt();
  bool Run(const std::string& line, const Layout& layout);
  void Say(const std::string& text) const { console_.WriteLine(text); }

  Console& console_;
  const HWND dialog_;
  HWND messages_ = nullptr;  // receives the form's own steps, in the queue's order
  bool shown_ = false;
  bool waiting_ = false;
  DWORD source_ = 0;
  bool dirty_ = false;
  bool warned_ = false;
  HWND mustEdit_ = nullptr;        // the field refused last, edited next
  int ends_ = 0;                   // how often the input's end has asked to cancel
  bool resumeWhenActive_ = false;  // a command ended while a dialog above read the input
};

// The view of a child dialog (a property page) on the console: its changes are its parent
// form's.
class ChildDialogView final : public DialogView {
 public:
  explicit ChildDialogView(HWND dialog) : dialog_(dialog) {}
  void Changed(HWND window, Change change) override;

 private:
  const HWND dialog_;
};

}  // namespace toolkit

#endif  // PLATFORM_TOOLKIT_CONSOLE_FORM_H
