/*
 * Shows windows as text: a modeless dialog with a progress bar becomes a live line, a modal one
 * becomes a form filled in from the input, and a message box becomes a printed line or a yes/no
 * question. CreateView picks the view; from then on the window model reports changes to it, and a
 * progress view reads its texts and bar values afresh from the model for each drawing. Message
 * boxes look for an active form first, so that their answers come from the same input as the
 * form's.
 */
#include "console_backend.h"

#include <algorithm>
#include <cctype>

#include "console.h"
#include "console_form.h"
#include "console_line.h"
#include "dialog_manager.h"
#include "platform/message_box.h"
#include "platform/progress_ctrl.h"
#include "platform/terminal_text.h"

namespace toolkit {
namespace {

std::string Join(const std::vector<std::string>& texts) {
  std::string joined;
  for (const std::string& text : texts) {
    if (text.empty()) continue;
    if (!joined.empty()) joined += "  ";
    joined += text;
  }
  return joined;
}

// A progress dialog on the console.
class ProgressLineView final : public DialogView, public LiveLine {
 public:
  ProgressLineView(Console& console, HWND dialog) : console_(console), dialog_(dialog) {}
  // Console holds a bare pointer to this view, so it must be taken out before the view dies;
  // HideLive ignores a line already hidden.
  ~ProgressLineView() override { console_.HideLive(this); }
  ProgressLineView(const ProgressLineView&) = delete;
  ProgressLineView& operator=(const ProgressLineView&) = delete;

  void Changed(HWND window, Change change) override {
    const auto dialog = FindWindowRecord(dialog_);
    if (!dialog) return;
    if (window == dialog_ && change == Change::kVisible) {
      if (dialog->visible) {
        shownCaption_ = dialog->text;
        shownStatus_ = Status();
        console_.ShowLive(this);
      } else {
        console_.HideLive(this);
      }
      return;
    }
    if (!dialog->visible) return;
    // A terminal redraws the line in place for changes of the bar too; plain output, such as a log
    // file, gets a new line only when a text changes, so a moving bar does not fill it.
    if (console_.OutputIsTerminal()) {
      console_.Redraw(this);
    } else if (change == Change::kText) {
      PrintIfChanged(dialog->text, shownCaption_);
      PrintIfChanged(Status(), shownStatus_);
    }
  }

  std::string Render(int columns) const override {
    const auto dialog = FindWindowRecord(dialog_);
    if (!dialog) return "";
    double fraction = 0;
    int barWidth = 0;
    if (const auto bar = FindBar(*dialog)) {
      const auto lower = static_cast<double>(SendMessage(bar->handle, PBM_GETRANGE, TRUE, 0));
      const auto upper = static_cast<double>(SendMessage(bar->handle, PBM_GETRANGE, FALSE, 0));
      const auto position = static_cast<double>(SendMessage(bar->handle, PBM_GETPOS, 0, 0));
      // A range of 0 to 200 at position 50 gives 0.25; an empty range keeps 0 and avoids dividing
      // by zero.
      if (upper > lower) fraction = (position - lower) / (upper - lower);
      barWidth = bar->rect.right - bar->rect.left;
    }
    // The texts are escaped here because Draw writes the rendered line as it is.
    return FormatProgressLine(TerminalText(dialog->text), TerminalText(Status()), fraction,
                              barWidth, columns);
  }

  HWND KeyTarget() const override { return dialog_; }

 private:
  static std::shared_ptr<Window> FindBar(const Window& dialog) {
    for (HWND control : dialog.controls) {
      auto window = FindWindowRecord(control);
      if (window && window->control == ControlKind::kProgressBar) return window;
    }
    return nullptr;
  }

  // The dialog's static texts.
  std::string Status() const {
    std::vector<std::string> texts;
    if (const auto dialog = FindWindowRecord(dialog_)) {
      for (HWND control : dialog->controls) {
        const auto window = FindWindowRecord(control);
        if (window && window->control == ControlKind::kStatic) texts.push_back(window->text);
      }
    }
    return Join(texts);
  }

  void PrintIfChanged(const std::string& text, std::string& shown) {
    if (text == shown) return;
    // Recorded for an empty text too, so that the same text set again after a clearing is printed
    // again.
    shown = text;
    if (!text.empty()) console_.WriteLine(text);
  }

  Console& console_;
  const HWND dialog_;
  // What plain lines have shown so far.
  std::string shownCaption_;
  std::string shownStatus_;
};

// A dialog the console does not draw.
class SilentView final : public DialogView {
 public:
  void Changed(HWND /*window*/, Change /*change*/) override {}
};

bool HoldsProgressBar(const DialogTemplate& dialogTemplate) {
  return std::any_of(
      dialogTemplate.controls.begin(), dialogTemplate.controls.end(),
      [](const DialogControl& control) { return control.kind == ControlKind::kProgressBar; });
}

std::string OneLine(std::string text) {
  // The console would escape line breaks as control characters, so they become spaces; "a\r\nb"
  // ends up with two between the letters.
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  return text;
}

bool SaysYes(std::string answer) {
  // An answer of blanks alone ends up empty: find_first_not_of gives npos, which erases
  // everything, and npos + 1 below wraps to 0.
  answer.erase(0, answer.find_first_not_of(" \t\r"));
  answer.erase(answer.find_last_not_of(" \t\r") + 1);
  std::transform(answer.begin(), answer.end(), answer.begin(), [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  });
  return answer == "y" || answer == "yes";
}

}  // namespace

FontMetrics ConsoleBackend::MeasureFont(const std::string& /*name*/, int /*pointSize*/) {
  return {1, 1};
}

RECT ConsoleBackend::Screen() {
  const Console& console = Console::Instance();
  return {0, 0, console.Columns(), console.Rows()};
}

std::unique_ptr<DialogView> ConsoleBackend::CreateView(HWND dialog,
                                                       const DialogTemplate& dialogTemplate,
                                                       bool modal) {
  if (!modal && HoldsProgressBar(dialogTemplate)) {
    return std::make_unique<ProgressLineView>(Console::Instance(), dialog);
  }
  // A property page is shown as part of its sheet; a modal dialog that a test's hook drives
  // needs no rendering.
  const auto record = FindWindowRecord(dialog);
  const bool childDialog = record && record->parent != nullptr;
  if (childDialog) return std::make_unique<ChildDialogView>(dialog);
  // Tested before the form, so that a dialog driven by the hook does not read the input.
  if (modal && DialogShownHookIsSet()) return std::make_unique<SilentView>();
  if (modal && Console::Instance().CanReadForms()) {
    return std::make_unique<ConsoleForm>(Console::Instance(), dialog);
  }
  const std::string& caption = dialogTemplate.caption;
  // Reached by a modeless dialog without a progress bar, or by a modal one when the input cannot
  // serve a form; the null returned makes creating the dialog fail.
  Console::Instance().WriteLine((caption.empty() ? "This window" : caption) +
                                ": cannot be shown on a console; it needs a desktop session.");
  return nullptr;
}

int ConsoleBackend::ShowMessageBox(HWND /*owner*/, const std::string& text,
                                   const std::string& caption, UINT type) {
  Console& console = Console::Instance();
  // The low byte holds the icon in its high digit and the button set in its low one: MB_YESNO |
  // MB_ICONWARNING with caption "Mail" and text "Delete?" asks "warning: Mail: Delete? [y/N] ".
  const UINT icon = type & 0xF0;
  const char* prefix = icon == MB_ICONERROR ? "error: " : icon == MB_ICONWARNING ? "warning: " : "";
  const std::string line = prefix + caption + ": " + OneLine(text);
  if (icon == MB_ICONWARNING) {
    if (ConsoleForm* form = ConsoleForm::Active()) form->Warned();
  }

  const UINT buttons = type & 0x0F;
  if (buttons != MB_YESNO && buttons != MB_OKCANCEL) {
    console.WriteLine(line);
    return IDOK;
  }
  const bool yesNo = buttons == MB_YESNO;
  const int yes = yesNo ? IDYES : IDOK;
  const int no = yesNo ? IDNO : IDCANCEL;
  // Comes before CanAsk, which accepts only a terminal and would turn away a form fed by a pipe.
  if (ConsoleForm* form = ConsoleForm::Active()) {
    // Answered from the form's input, a pipe's too.
    const std::optional<std::string> answer = console.Ask(line + " [y/N] ");
    if (answer) form->EchoAnswer(*answer);
    return answer && SaysYes(*answer) ? yes : no;
  }
  if (!console.CanAsk()) {
    console.WriteLine(line + (yesNo ? " [no terminal to ask: answered No]"
                                    : " [no terminal to ask: answered Cancel]"));
    return no;
  }
  const std::optional<std::string> answer = console.Ask(line + " [y/N] ");
  // Enter alone, the input's end and anything but y or yes in either case mean no.
  return answer && SaysYes(*answer) ? yes : no;
}

void ConsoleBackend::ShowCursor(int /*id*/) {}

HWND ConsoleBackend::InterruptTarget() {
  const LiveLine* line = Console::Instance().ActiveLive();
  // With a live line and a form both up, the interrupt goes to the live line's dialog.
  if (line != nullptr) return line->KeyTarget();
  // Ctrl-C cancels the form being filled in, as Escape would on a desktop.
  const ConsoleForm* form = ConsoleForm::Active();
  return form != nullptr ? form->Dialog() : nullptr;
}

}  // namespace toolkit
