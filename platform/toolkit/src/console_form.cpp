/*
 * Prints a modal dialog as numbered lines and turns lines of console input into user actions on
 * its controls. A shown form goes round Wait, OnInput, Execute and AfterCommand; the last of these
 * is posted to the form's own message window, so it runs behind the messages a command has queued.
 * Each command runs against a Layout built afresh from the window records, so typed numbers are
 * looked up in the dialog's present state. A change in a control sets a flag, and the printing
 * waits for AfterCommand. Nested forms share one stack, and only its top form reads the input.
 */
#include "console_form.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <vector>

#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/progress_ctrl.h"
#include "platform/property_sheet.h"
#include "platform/user_input.h"
#include "user_input_messages.h"
#include "window_table.h"

namespace toolkit {
namespace {

// The form's own steps, posted to its message window behind the user's actions.
constexpr UINT kReadStep = WM_APP + 1;   // read the next line, if one is waiting
// Stop of a form above posts this too, to resume the form whose command had opened that one.
constexpr UINT kAfterStep = WM_APP + 2;  // the command's actions are done

// The shown forms in the order they were started; the last one reads the input. The vector is
// never deleted, so a form that stops during static destruction still finds it.
std::vector<ConsoleForm*>& Forms() {
  static auto* forms = new std::vector<ConsoleForm*>;
  return *forms;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](char c) {
    // tolower is undefined for negative values other than EOF, and a non-ASCII byte is negative
    // where char is signed.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  });
  return text;
}

// Blanks and tabs only; a text of nothing else gives the empty string. For "  ab " the first kept
// position is 2 and the last is 3, so 3 - 2 + 1 = 2 characters remain.
std::string Trim(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A caption or label as read: no '&' marks, no colon at the end.
std::string Clean(const std::string& text) {
  std::string clean;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The character after a mark is copied without being looked at, so "&&" leaves one '&'. A '&'
    // at the very end has nothing to mark and stays.
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    clean += text[i];
  }
  clean = Trim(clean);
  // Trimming comes first so that "&Name: " also loses its colon and becomes "Name". One colon goes
  // at most.
  if (!clean.empty() && clean.back() == ':') clean.pop_back();
  return clean;
}

// Splits off the first word of `text`, leaving the rest (from its first non-blank) in `text`.
std::string TakeWord(std::string& text) {
  // "set 2 New  text" returns "set" and leaves "2 New  text": blanks inside the rest are kept,
  // those at its end are lost. A blank text gives an empty word and an empty rest.
  text = Trim(text);
  const std::size_t end = text.find_first_of(" \t");
  std::string word = text.substr(0, end);
  // The trimmed text does not end in a blank, so once a blank is found there is always a non-blank
  // after it.
  text = end == std::string::npos ? "" : text.substr(text.find_first_not_of(" \t", end));
  return word;
}

// Unsigned decimal only: "-1", "2a" and the empty word give nothing. The limit of six digits keeps
// stoi from overflowing and throwing.
std::optional<int> Number(const std::string& word) {
  if (word.empty() || word.size() > 6 ||
      !std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  return std::stoi(word);
}

// Gives one line at least: "a\r\nb" becomes "a" and "b", an empty text one empty line, and a
// newline at the end adds an empty last line.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (const char c : text) {
    if (c == '\r') continue;
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  lines.push_back(line);
  return lines;
}

std::string EntryText(HWND list, bool listBox, int index) {
  const UINT lengthMessage = listBox ? LB_GETTEXTLEN : CB_GETLBTEXTLEN;
  const UINT textMessage = listBox ? LB_GETTEXT : CB_GETLBTEXT;
  const auto length = SendMessage(list, lengthMessage, static_cast<WPARAM>(index), 0);
  // The error replies LB_ERR and CB_ERR are negative, so an index the list refuses gives an empty
  // text.
  if (length < 0) return "";
  // One byte more for the terminator. The vector starts zeroed, so it is a valid string even if
  // the next message writes nothing.
  std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
  SendMessage(list, textMessage, static_cast<WPARAM>(index),
              reinterpret_cast<LPARAM>(buffer.data()));
  return buffer.data();
}

HTREEITEM TreeNext(HWND tree, WPARAM code, HTREEITEM item) {
  return reinterpret_cast<HTREEITEM>(
      SendMessage(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
}

// One printed item. Its place in the list plus one is the number the user types for it.
struct TreeLine {
  HTREEITEM item;
  int depth;
  std::string text;
  UINT state;
  bool children;
};

// The tree's items as shown: the children of expanded items only.
void ShownItems(HWND tree, HTREEITEM first, int depth, std::vector<TreeLine>& lines) {
  // An item is added before its children and they before its next sibling, so the list runs in the
  // order of the screen and each level adds 1 to the depth.
  for (HTREEITEM item = first; item != nullptr; item = TreeNext(tree, TVGN_NEXT, item)) {
    char text[1024];
    TVITEM request{};
    request.mask = TVIF_TEXT | TVIF_STATE | TVIF_CHILDREN;
    request.hItem = item;
    request.pszText = text;
    request.cchTextMax = sizeof text;
    // An item the tree does not describe is left out together with everything below it, and the
    // walk goes on with its sibling.
    if (!SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&request))) continue;
    lines.push_back({item, depth, text, request.state, request.cChildren != 0});
    if ((request.state & TVIS_EXPANDED) != 0) {
      ShownItems(tree, TreeNext(tree, TVGN_CHILD, item), depth + 1, lines);
    }
  }
}

// Number 7 gives "  7. ", five characters, which lines the labels up with free text, indented by
// five blanks in Build.
std::string FieldNumber(std::size_t number) {
  char text[16];
  std::snprintf(text, sizeof text, "%3zu. ", number);
  return text;
}

const char* const kHelp[] = {
    "Commands, one a line:",
    "  tab N              show tab N (a number or a tab's name)",
    "  set N TEXT         put TEXT (the rest of the line) in field N",
    "  edit N             put the next line in field N",
    "  select N M         choose entry M of list N (select M when there is one list)",
    "  expand N M         open item M of tree N, reading what is below it (expand M: one tree)",
    "  collapse N M       close item M of tree N",
    "  press NAME         press the button named NAME (for example: press Add, press ...)",
    "  ok, apply, cancel  the dialog's OK, Apply and Cancel",
    "  show               print the form again",
    "  help               this list",
    "The end of the input is Cancel. After a warning about a field, the next line is that",
    "field's new text.",
};

}  // namespace

// A snapshot of the dialog: the lines to print together with the windows their numbers stand for.
// Render prints one and Execute builds another to run a command on; sharing Build is what makes
// both number the fields alike.
struct ConsoleForm::Layout {
  struct Field {
    HWND handle;
    ControlKind kind;
    std::string label;
    std::vector<HTREEITEM> items;  // a tree's, as numbered
  };
  // In the order printed: the field shown as N is fields[N - 1].
  std::vector<Field> fields;
  // Shared pointers, so a record outlives its window when a click destroys it while the command is
  // still running.
  std::vector<std::shared_ptr<Window>> buttons;
  // The last visible tab control that Build meets, child dialogs included.
  HWND tab = nullptr;
  std::vector<std::string> lines;

  void Build(HWND dialog, bool top);
  void AddField(const Window& control, const std::string& label);
  // With three fields, "3" gives fields[2], while "0", "4" and "x" give null. The pointer goes
  // into `fields`, so it holds only as long as no field is added.
  const Field* FieldAt(const std::string& word) const {
    const std::optional<int> number = Number(word);
    if (!number || *number < 1 || *number > static_cast<int>(fields.size())) return nullptr;
    return &fields[static_cast<std::size_t>(*number - 1)];
  }
  // The reverse of FieldAt; 0 means that the window is not among the fields shown, which callers
  // use as "no number".
  std::size_t NumberOf(HWND handle) const {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].handle == handle) return i + 1;
    }
    return 0;
  }
};

// Works in three passes: tab controls, shown child dialogs, then the dialog's own controls. Fields
// and buttons pile up over the recursion, so a sheet's page is numbered before the sheet's own
// fields.
void ConsoleForm::Layout::Build(HWND dialog, bool top) {
  const auto record = FindWindowRecord(dialog);
  if (!record) return;
  if (top) lines.push_back("== " + record->text + " ==");

  for (HWND handle : record->controls) {
    const auto control = FindWindowRecord(handle);
    if (!control || !control->visible || control->kind != WindowKind::kControl ||
        control->control != ControlKind::kTabControl) {
      continue;
    }
    tab = handle;
    const auto count = SendMessage(handle, TCM_GETITEMCOUNT, 0, 0);
    const auto selected = SendMessage(handle, TCM_GETCURSEL, 0, 0);
    std::string line = "Tabs:";
    for (LRESULT i = 0; i < count; ++i) {
      std::string caption;
      // This message takes the address of a std::string, unlike the list messages in EntryText,
      // which fill a char buffer.
      SendMessage(handle, TCM_GETITEMTEXT, static_cast<WPARAM>(i),
                  reinterpret_cast<LPARAM>(&caption));
      // Two tabs, General and Paths, with the first selected, print as "Tabs:  [1 General]   2
      // Paths".
      line += (i == selected ? "  [" : "   ") + std::to_string(i + 1) + " " + Clean(caption) +
              (i == selected ? "]" : "");
    }
    lines.push_back(line);
  }
  // Hidden child dialogs are skipped, so only the fields of a page on show get numbers, and these
  // change when another tab is selected.
  for (HWND handle : record->controls) {
    const auto child = FindWindowRecord(handle);
    if (!child || child->kind != WindowKind::kDialog || !child->visible) continue;
    lines.push_back("-- " + Clean(child->text) + " --");
    Build(handle, /*top=*/false);
  }

  // The last static text, which labels the field after it; else it is text of its own.
  std::string label;
  bool labelWaiting = false;
  // Prints a text no field has claimed. It must run before any other text, button, bar or tab
  // control is handled and once after the loop, or the text would be overwritten or lost.
  const auto flushLabel = [&] {
    if (!labelWaiting) return;
    for (const std::string& line : SplitLines(label)) lines.push_back("     " + line);
    labelWaiting = false;
  };
  // The buttons of this dialog alone, for its line at the end; `buttons` gathers those of the
  // child dialogs too, for the commands.
  std::vector<std::shared_ptr<Window>> buttonsHere;
  for (HWND handle : record->controls) {
    const auto control = FindWindowRecord(handle);
    if (!control || !control->visible || control->kind != WindowKind::kControl) continue;
    switch (control->control) {
      case ControlKind::kStatic:
      case ControlKind::kGroupBox:
        flushLabel();
        label = control->text;
        labelWaiting = true;
        break;
      case ControlKind::kEdit:
      case ControlKind::kListBox:
      case ControlKind::kComboBox:
      case ControlKind::kTreeView: {
        static const char* const kNames[] = {"Text", "List", "Choice", "Folders"};
        const int kindIndex = control->control == ControlKind::kEdit       ? 0
                              : control->control == ControlKind::kListBox  ? 1
                              : control->control == ControlKind::kComboBox ? 2
                                                                           : 3;
        // An edit after "&Name:" is called "Name". Without a text before it, or with one that is
        // blank once cleaned, it is called "Text". The label is used up here, so a second edit
        // right behind falls back to "Text" as well.
        const std::string name =
            labelWaiting && !Clean(label).empty() ? Clean(label) : kNames[kindIndex];
        labelWaiting = false;
        AddField(*control, name);
        break;
      }
      case ControlKind::kPushButton:
      case ControlKind::kCheckBox:
        flushLabel();
        buttonsHere.push_back(control);
        break;
      case ControlKind::kProgressBar: {
        flushLabel();
        const auto position = SendMessage(handle, PBM_GETPOS, 0, 0);
        lines.push_back("     [at " + std::to_string(position) + "]");
        break;
      }
      case ControlKind::kTabControl:
        flushLabel();
        break;
    }
  }
  flushLabel();
  if (!buttonsHere.empty()) {
    std::string line = "Buttons:";
    for (const auto& button : buttonsHere) {
      line += "  [" + Clean(button->text) + (TakesInput(button->handle) ? "]" : " (unavailable)]");
      buttons.push_back(button);
    }
    lines.push_back(line);
  }
}

void ConsoleForm::Layout::AddField(const Window& control, const std::string& label) {
  Field field{control.handle, control.control, label, {}};
  // The field itself is appended at the end of this method, so its number is one more than the
  // count so far: after two fields it prints 3 and lands in fields[2].
  const std::string head = FieldNumber(fields.size() + 1) + label + ":";
  const std::string unavailable = TakesInput(control.handle) ? "" : "  (unavailable)";
  switch (control.control) {
    case ControlKind::kEdit: {
      const bool readOnly = (control.style & ES_READONLY) != 0;
      lines.push_back(head + " " + (control.text.empty() ? "(empty)" : control.text) +
                      (readOnly ? "  (read-only)" : "") + unavailable);
      break;
    }
    case ControlKind::kListBox:
    case ControlKind::kComboBox: {
      const bool listBox = control.control == ControlKind::kListBox;
      const auto count = SendMessage(control.handle, listBox ? LB_GETCOUNT : CB_GETCOUNT, 0, 0);
      const auto selected =
          SendMessage(control.handle, listBox ? LB_GETCURSEL : CB_GETCURSEL, 0, 0);
      std::string chosen;
      // A choice box names its chosen entry beside the label; a list box marks it only with the
      // star in front of the entry.
      if (!listBox)
        chosen = selected >= 0 ? " " + EntryText(control.handle, false, static_cast<int>(selected))
                               : " (none chosen)";
      lines.push_back(head + chosen + unavailable);
      if (count == 0) lines.push_back("          (no entries)");
      for (LRESULT i = 0; i < count; ++i) {
        lines.push_back(std::string(i == selected ? "        * " : "          ") +
                        std::to_string(i + 1) + ") " +
                        EntryText(control.handle, listBox, static_cast<int>(i)));
      }
      break;
    }
    case ControlKind::kTreeView: {
      lines.push_back(head + unavailable);
      std::vector<TreeLine> shown;
      ShownItems(control.handle, TreeNext(control.handle, TVGN_ROOT, nullptr), 0, shown);
      if (shown.empty()) lines.push_back("          (no items)");
      for (std::size_t i = 0; i < shown.size(); ++i) {
        const TreeLine& line = shown[i];
        const char* mark = (line.state & TVIS_EXPANDED) != 0 ? "- " : line.children ? "+ " : "  ";
        // Item 3 at depth 1, closed, with children and not selected, prints ten blanks, "3) ", two
        // blanks for the depth, "+ " and its text.
        lines.push_back(
            std::string((line.state & TVIS_SELECTED) != 0 ? "        * " : "          ") +
            std::to_string(i + 1) + ") " +
            std::string(static_cast<std::size_t>(2 * line.depth), ' ') + mark + line.text);
        // Kept in step with the printed numbers, so that entry 3 of a select or expand command is
        // items[2].
        field.items.push_back(line.item);
      }
      break;
    }
    default:
      break;
  }
  fields.push_back(std::move(field));
}

// Nothing is printed or read yet: that begins when Changed reports the dialog visible. The
// callback holds `this`, so the message window must not outlive the form.
ConsoleForm::ConsoleForm(Console& console, HWND dialog) : console_(console), dialog_(dialog) {
  messages_ = CreateMessageWindow([this](UINT message, WPARAM, LPARAM) -> LRESULT {
    if (message == kReadStep) OnInput();
    if (message == kAfterStep) AfterCommand();
    return 0;
  });
}

// Stop comes first: it takes the form off the stack and hands the input to the form below.
ConsoleForm::~ConsoleForm() {
  Stop();
  DestroyWindow(messages_);
}

ConsoleForm* ConsoleForm::Active() { return Forms().empty() ? nullptr : Forms().back(); }

void ConsoleForm::EchoAnswer(const std::string& line) const {
  if (!console_.InputIsTerminal()) console_.WritePrompt(line + "\n");
}

// Showing or hiding the dialog itself starts or stops the form. Other changes only mark it dirty,
// so a command that changes ten controls prints the form once, and a change between two commands
// is printed after the second.
void ConsoleForm::Changed(HWND window, Change change) {
  if (window == dialog_ && change == Change::kVisible) {
    const auto record = FindWindowRecord(dialog_);
    if (record && record->visible) {
      Start();
    } else {
      Stop();
    }
    return;
  }
  // Neither the focus nor positions appear in the printed lines.
  if (change == Change::kFocus || change == Change::kGeometry) return;
  // The refused field got a new text (a Default button, say): the rule has been met.
  if (window == mustEdit_ && change == Change::kText) mustEdit_ = nullptr;
  const auto record = FindWindowRecord(window);
  // In an edit the selection is a range of characters, which is not printed; in lists and trees it
  // is the starred entry and does count.
  if (record && record->control == ControlKind::kEdit && change == Change::kSelection) return;
  dirty_ = true;
}

// Hands the change to the parent's view with the window unchanged, so with nested child dialogs it
// climbs one level at a time until it reaches the form. Without a parent or a view there it is
// dropped.
void ChildDialogView::Changed(HWND window, Change change) {
  const auto child = FindWindowRecord(dialog_);
  const auto parent = child ? FindWindowRecord(child->parent) : nullptr;
  if (parent && parent->view) parent->view->Changed(window, change);
}

void ConsoleForm::Start() {
  if (shown_) return;
  shown_ = true;
  // Must come before Wait, since OnInput reads only for the form on top. A form below may still
  // have an input source; its OnInput drops it at the next call.
  Forms().push_back(this);
  Render();
  Prompt();
  Wait();
}

void ConsoleForm::Stop() {
  if (!shown_) return;
  shown_ = false;
  // Makes a read step that is still in the queue harmless: OnInput returns when the form is not
  // waiting.
  waiting_ = false;
  if (source_ != 0) RemoveInputSource(source_);
  source_ = 0;
  // Asked before the erase, after which this form can no longer be the active one. Only the top
  // form has the input to pass on.
  const bool wasActive = Active() == this;
  std::erase(Forms(), this);
  // The form below takes the input again.
  ConsoleForm* below = Active();
  if (!wasActive || below == nullptr) return;
  // If the lower form's AfterCommand has already run, it only left this flag, so the step is
  // posted again. If the form was waiting for a line, it waits anew. If neither holds, its own
  // step is still to come.
  if (below->resumeWhenActive_) {
    below->resumeWhenActive_ = false;
    PostMessage(below->messages_, kAfterStep, 0, 0);
  } else if (below->waiting_) {
    below->Wait();
  }
}

void ConsoleForm::Wait() {
  if (!shown_) return;
  waiting_ = true;
  // A line the console has already read may leave nothing on the descriptor to wake a source, so a
  // step is posted for it. Posting instead of calling lets queued messages go first and keeps
  // commands from nesting.
  if (console_.LineWaiting()) {
    PostMessage(messages_, kReadStep, 0, 0);
  } else if (source_ == 0) {
    source_ = AddInputSource(console_.InputDescriptor(), [this] { OnInput(); });
  }
}

// Reached from the input source and from a posted read step, so it checks first whether this form
// may read at all.
void ConsoleForm::OnInput() {
  const auto dropSource = [this] {
    if (source_ != 0) RemoveInputSource(source_);
    source_ = 0;
  };
  // The source goes, or a ready descriptor would keep calling a form that must not read.
  // `waiting_` stays set, which tells Stop of the form above to start the wait again.
  if (!waiting_ || Active() != this) {
    dropSource();
    return;
  }
  // No line and no end of input means that a line is still incomplete; the source is kept for the
  // rest of it.
  const std::optional<std::string> line = console_.ReadLine(/*wait=*/false);
  if (line) {
    // Removed before the command runs, because the command may open a dialog whose form reads the
    // same descriptor.
    dropSource();
    Execute(*line);
  } else if (console_.InputEnded()) {
    dropSource();
    waiting_ = false;
    // The first end acts like closing the dialog. If the dialog stays open, AfterCommand waits
    // again, the end is met again, and the count of 2 leads to EndDialog.
    if (++ends_ == 1) {
      Say(console_.InputIsTerminal() ? "" : "> (end of input: Cancel)");
      UserClose(dialog_);
    } else {
      // The dialog did not close on Cancel: end it, since no more input can come.
      EndDialog(dialog_, IDCANCEL);
    }
    PostMessage(messages_, kAfterStep, 0, 0);
  }
}

void ConsoleForm::Execute(const std::string& line) {
  // While the command runs, perhaps with a message loop of its own, this form takes no further
  // line. Clearing `warned_` makes only this command's warnings count.
  waiting_ = false;
  warned_ = false;
  EchoAnswer("> " + line);
  Layout layout;
  layout.Build(dialog_, /*top=*/true);
  Run(line, layout);
  PostMessage(messages_, kAfterStep, 0, 0);
}

// Finishes a command: prints the form if it changed, names the field to correct, then prompts and
// waits. Nothing is left to do if the command closed the dialog.
void ConsoleForm::AfterCommand() {
  if (!shown_) return;
  if (Active() != this) {
    // A dialog opened by the command is reading the input now: go on when it has gone.
    resumeWhenActive_ = true;
    return;
  }
  // A warning together with the focus in one of this dialog's edits is taken as the refusal of
  // that field. A field already waiting to be corrected is not replaced.
  if (warned_ && mustEdit_ == nullptr) {
    const auto focused = FindWindowRecord(GetFocus());
    if (focused && focused->control == ControlKind::kEdit && IsChild(dialog_, focused->handle)) {
      mustEdit_ = focused->handle;
    }
  }
  warned_ = false;
  if (dirty_) Render();
  if (mustEdit_ != nullptr && IsWindow(mustEdit_)) {
    Layout layout;
    layout.Build(dialog_, /*top=*/true);
    // The number is 0 while the field is not shown, for instance on a page behind another tab; the
    // request is then left out, but the field stays the one to correct.
    const std::size_t number = layout.NumberOf(mustEdit_);
    if (number != 0) {
      Say("Correct field " + std::to_string(number) + " (" + layout.fields[number - 1].label +
          "): type its new text, or cancel.");
    }
  }
  Prompt();
  Wait();
}

void ConsoleForm::Render() {
  Layout layout;
  layout.Build(dialog_, /*top=*/true);
  for (const std::string& line : layout.lines) Say(line);
  // After the end of the input no more commands can come, so the hint is dropped.
  if (ends_ == 0) Say("Type a command (help lists them).");
  dirty_ = false;
}

void ConsoleForm::Prompt() {
  if (console_.InputIsTerminal()) console_.WritePrompt("> ");
}

bool ConsoleForm::Run(const std::string& line, const Layout& layout) {
  std::string rest = line;
  const std::string word = Lower(TakeWord(rest));
  if (word.empty()) return false;
  // A field destroyed in the meantime could never be corrected, and its handle would block the
  // edits of all others.
  if (mustEdit_ != nullptr && !IsWindow(mustEdit_)) mustEdit_ = nullptr;

  const auto field = [&](const std::string& which) -> const Layout::Field* {
    const Layout::Field* found = layout.FieldAt(which);
    if (found == nullptr) Say("There is no field " + which + " here.");
    return found;
  };
  // The field the user picks for a change, unless another field must be corrected first.
  const auto editable = [&](const Layout::Field* target) {
    // A null target has already been reported by `field` or `pick`, so nothing is printed for it.
    if (target == nullptr) return false;
    if (mustEdit_ != nullptr && target->handle != mustEdit_) {
      Say("Correct field " + std::to_string(layout.NumberOf(mustEdit_)) + " first.");
      return false;
    }
    return true;
  };
  const auto editText = [&](const Layout::Field* target, const std::string& text) {
    if (target->kind != ControlKind::kEdit) {
      Say("Field " + std::to_string(layout.NumberOf(target->handle)) +
          " is not a text; use select.");
      return;
    }
    const auto record = FindWindowRecord(target->handle);
    if ((record && (record->style & ES_READONLY) != 0) || !TakesInput(target->handle)) {
      Say("Field " + std::to_string(layout.NumberOf(target->handle)) + " cannot be edited here.");
      return;
    }
    UserEditText(target->handle, text);
    // Cleared even if the dialog refuses the new text too: a new warning with the focus in an edit
    // makes AfterCommand set it again.
    if (target->handle == mustEdit_) mustEdit_ = nullptr;
  };
  // The field named by a command's first argument, or the only one of `kinds` when the
  // command gives one argument less.
  const auto pick = [&](std::vector<ControlKind> kinds, std::string& args) -> const Layout::Field* {
    // Works on a copy, so `args` changes only when a field was named: "2 5" picks field 2 and
    // leaves "5", while "5" alone picks the only candidate and stays "5".
    std::string copy = args;
    const std::string first = TakeWord(copy);
    const std::string second = TakeWord(copy);
    std::vector<const Layout::Field*> candidates;
    for (const auto& f : layout.fields) {
      if (std::find(kinds.begin(), kinds.end(), f.kind) != kinds.end()) candidates.push_back(&f);
    }
    if (second.empty()) {
      if (candidates.size() == 1) return candidates.front();
      Say(candidates.empty() ? "There is nothing to choose from here."
                             : "Say which field: the field's number, then the entry's.");
      return nullptr;
    }
    const Layout::Field* chosen = field(first);
    if (chosen == nullptr) return nullptr;
    // Comparing addresses is enough, since both pointers go into layout.fields.
    if (std::find(candidates.begin(), candidates.end(), chosen) == candidates.end()) {
      Say("Field " + first + " has no entries to choose.");
      return nullptr;
    }
    args = second;
    return chosen;
  };
  const auto button = [&](int id) -> std::shared_ptr<Window> {
    for (const auto& b : layout.buttons) {
      // The parent is checked so that a button on a child page with the same id is not taken for
      // the dialog's own.
      if (b->id == id && b->parent == dialog_) return b;
    }
    return nullptr;
  };
  const auto press = [&](const std::shared_ptr<Window>& target, const std::string& name) {
    if (!target) {
      Say("There is no " + name + " button here.");
    } else if (!TakesInput(target->handle)) {
      Say(Clean(target->text) + " is unavailable now.");
    } else {
      UserClick(target->handle);
    }
  };

  if (word == "help" || word == "?") {
    for (const char* text : kHelp) Say(text);
  } else if (word == "show") {
    Render();
  } else if (word == "cancel") {
    // Without a usable Cancel button the dialog is closed as a window instead.
    const auto cancel = button(IDCANCEL);
    if (cancel && TakesInput(cancel->handle)) {
      UserClick(cancel->handle);
    } else {
      UserClose(dialog_);
    }
  } else if (word == "ok") {
    press(button(IDOK), "OK");
  } else if (word == "apply") {
    press(button(ID_APPLY_NOW), "Apply");
  } else if (word == "press") {
    const std::string name = Lower(Clean(rest));
    std::shared_ptr<Window> found;
    // Both sides are cleaned and lowered, so "press add" finds "&Add". The last match wins, and as
    // Build takes child dialogs first, the dialog's own button goes before a page's.
    for (const auto& b : layout.buttons) {
      if (Lower(Clean(b->text)) == name) found = b;
    }
    press(found, "\"" + Trim(rest) + "\"");
  } else if (word == "tab") {
    if (layout.tab == nullptr) {
      Say("There are no tabs here.");
      return false;
    }
    const auto count = SendMessage(layout.tab, TCM_GETITEMCOUNT, 0, 0);
    int index = -1;
    // A number is a position before it is a name: "tab 2" gives index 1, even if some caption is
    // "2". "tab 0" gives -1 and is refused below.
    if (const std::optional<int> number = Number(Trim(rest))) {
      index = *number - 1;
    } else {
      for (LRESULT i = 0; i < count; ++i) {
        std::string caption;
        SendMessage(layout.tab, TCM_GETITEMTEXT, static_cast<WPARAM>(i),
                    reinterpret_cast<LPARAM>(&caption));
        if (Lower(Clean(caption)) == Lower(Clean(rest))) index = static_cast<int>(i);
      }
    }
    if (index < 0 || index >= count) {
      Say("There is no tab " + Trim(rest) + ".");
      return false;
    }
    UserSelectTab(layout.tab, index);
  } else if (word == "set") {
    // TakeWord removes the number from `rest`, so what is left is the text; "set 2" alone empties
    // field 2.
    const Layout::Field* target = field(TakeWord(rest));
    if (editable(target)) editText(target, rest);
  } else if (word == "edit") {
    const Layout::Field* target = field(TakeWord(rest));
    if (!editable(target)) return false;
    console_.WritePrompt(console_.InputIsTerminal() ? "New text: " : "");
    // Blocks until the line is there. It is used untrimmed, so this command can enter blanks at
    // either end, which "set" cannot. At the end of the input the field stays as it was.
    const std::optional<std::string> text = console_.ReadLine(/*wait=*/true);
    if (!text) return false;
    EchoAnswer(*text);
    editText(target, *text);
  } else if (word == "select") {
    const Layout::Field* target =
        pick({ControlKind::kListBox, ControlKind::kComboBox, ControlKind::kTreeView}, rest);
    if (!editable(target)) return false;
    const std::optional<int> entry = Number(Trim(rest));
    if (target->kind == ControlKind::kTreeView) {
      if (!entry || *entry < 1 || *entry > static_cast<int>(target->items.size())) {
        Say("There is no item " + Trim(rest) + " in field " +
            std::to_string(layout.NumberOf(target->handle)) + ".");
        return false;
      }
      UserSelectItem(target->handle, target->items[static_cast<std::size_t>(*entry - 1)]);
    } else {
      const bool listBox = target->kind == ControlKind::kListBox;
      const auto count = SendMessage(target->handle, listBox ? LB_GETCOUNT : CB_GETCOUNT, 0, 0);
      // Entries are typed from 1, while the control counts from 0: entry 1 is sent as index 0.
      if (!entry || *entry < 1 || *entry > count) {
        Say("There is no entry " + Trim(rest) + " in field " +
            std::to_string(layout.NumberOf(target->handle)) + ".");
        return false;
      }
      UserSelectEntry(target->handle, *entry - 1);
    }
  } else if (word == "expand" || word == "collapse") {
    const Layout::Field* target = pick({ControlKind::kTreeView}, rest);
    // Opening or closing an item is allowed while another field waits for its correction, so
    // `editable` is not asked.
    if (target == nullptr) return false;
    const std::optional<int> entry = Number(Trim(rest));
    if (!entry || *entry < 1 || *entry > static_cast<int>(target->items.size())) {
      Say("There is no item " + Trim(rest) + " to " + word + ".");
      return false;
    }
    UserExpandItem(target->handle, target->items[static_cast<std::size_t>(*entry - 1)],
                   word == "expand");
  } else if (mustEdit_ != nullptr) {
    // Not a command: the new text of the field to correct.
    const std::size_t number = layout.NumberOf(mustEdit_);
    // Takes the whole line as typed, not the lowered `word`. A text that begins with a command
    // never gets here: "Show all" runs show, so such a text needs "set" or "edit".
    if (number != 0) editText(&layout.fields[number - 1], line);
  } else {
    Say("Unknown command \"" + word + "\"; help lists the commands.");
    return false;
  }
  return true;
}

}  // namespace toolkit
