// The user's actions: posted as private messages, acted on when dispatched.
#include "platform/user_input.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "platform/dialog.h"
#include "user_input_messages.h"
#include "window_table.h"

namespace toolkit {
namespace {

// The texts of posted UserEditText calls, until their messages are dispatched.
struct PendingTexts {
  // A text may be stored on one thread and taken on the thread that dispatches the message.
  std::mutex mutex;
  std::map<std::uintptr_t, std::string> texts;
  std::uintptr_t lastKey = 0;
};

// Allocated once and never freed, so the store stays usable while static objects are destroyed at
// exit.
PendingTexts& Pending() {
  static auto* pending = new PendingTexts;
  return *pending;
}

// A message carries only integers, so the text waits here and its key travels in lParam. Keys
// count up from 1, which keeps two pending edits of the same control apart.
std::uintptr_t KeepText(const std::string& text) {
  PendingTexts& pending = Pending();
  const std::lock_guard lock(pending.mutex);
  pending.texts[++pending.lastKey] = text;
  return pending.lastKey;
}

// Taking removes the entry, so each key works once; an unknown key gives an empty text.
std::string TakeText(std::uintptr_t key) {
  PendingTexts& pending = Pending();
  const std::lock_guard lock(pending.mutex);
  const auto found = pending.texts.find(key);
  if (found == pending.texts.end()) return "";
  std::string text = std::move(found->second);
  pending.texts.erase(found);
  return text;
}

BOOL Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // PostMessage treats a null window as a message to the calling thread, so the handle has to
  // belong to a known window first.
  if (!FindWindowRecord(window)) return FALSE;
  return PostMessage(window, message, wParam, lParam);
}

bool IsControl(const Window& window, ControlKind kind) {
  return window.kind == WindowKind::kControl && window.control == kind;
}

void NotifyCommand(HWND control, WORD code) {
  // Sent rather than posted: the parent has finished handling the notification when this returns.
  SendMessage(GetParent(control), WM_COMMAND,
              MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(control)), code),
              reinterpret_cast<LPARAM>(control));
}

void EditText(const Window& edit, const std::string& text) {
  if (!IsControl(edit, ControlKind::kEdit) || (edit.style & ES_READONLY) != 0) return;
  SetFocus(edit.handle);
  // Retyping the same text moves the focus but raises no EN_CHANGE. For a new text, the window is
  // updated before the parent is told, so its handler reads the new value.
  if (edit.text == text) return;
  SetWindowText(edit.handle, text.c_str());
  NotifyCommand(edit.handle, EN_CHANGE);
}

void SelectEntry(const Window& list, int index) {
  const bool listBox = IsControl(list, ControlKind::kListBox);
  if (!listBox && !IsControl(list, ControlKind::kComboBox)) return;
  const UINT count = listBox ? LB_GETCOUNT : CB_GETCOUNT;
  // With 3 entries only 0 to 2 pass; -1, which would clear the selection, is not something a user
  // can pick.
  if (index < 0 || index >= SendMessage(list.handle, count, 0, 0)) return;
  SetFocus(list.handle);
  SendMessage(list.handle, listBox ? LB_SETCURSEL : CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  if (listBox) {
    // A list box without LBS_NOTIFY changes its selection silently, while a combo box reports both
    // the change and the accepted choice.
    if ((list.style & LBS_NOTIFY) != 0) NotifyCommand(list.handle, LBN_SELCHANGE);
  } else {
    NotifyCommand(list.handle, CBN_SELCHANGE);
    NotifyCommand(list.handle, CBN_SELENDOK);
  }
}

void SelectTab(const Window& tab, int index) {
  if (!IsControl(tab, ControlKind::kTabControl)) return;
  if (index < 0 || index >= SendMessage(tab.handle, TCM_GETITEMCOUNT, 0, 0)) return;
  // Choosing the current tab sends no notifications, so the page is not asked to validate.
  if (index == SendMessage(tab.handle, TCM_GETCURSEL, 0, 0)) return;
  const HWND dialog = GetParent(tab.handle);
  const auto id = static_cast<UINT_PTR>(tab.id);
  NMHDR changing{tab.handle, id, TCN_SELCHANGING};
  // The dialog is asked before the tab moves. A property sheet answers 1 when its active page
  // refuses, and the selection then stays.
  if (SendMessage(dialog, WM_NOTIFY, id, reinterpret_cast<LPARAM>(&changing)) != 0) return;
  SendMessage(tab.handle, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
  // Follows TCM_SETCURSEL because the receiver may read the new index from the control, as
  // CPropertySheet does.
  NMHDR changed{tab.handle, id, TCN_SELCHANGE};
  SendMessage(dialog, WM_NOTIFY, id, reinterpret_cast<LPARAM>(&changed));
}

}  // namespace

bool TakesInput(HWND handle) {
  auto window = FindWindowRecord(handle);
  if (!window) return false;
  // Climbs through the parents, so one disabled ancestor blocks everything below it, even children
  // that are enabled themselves.
  for (; window; window = FindWindowRecord(window->parent)) {
    if (!window->enabled) return false;
  }
  return true;
}

LRESULT HandleUserInput(const MSG& message) {
  // The pending text goes with its message, whatever becomes of the window.
  const std::string text =
      message.message == kUserEditText ? TakeText(static_cast<std::uintptr_t>(message.lParam)) : "";
  const auto window = FindWindowRecord(message.hwnd);
  // Tested at dispatch because an earlier message may have destroyed or disabled the window since
  // this one was posted.
  if (!window || !TakesInput(message.hwnd)) return 0;
  switch (message.message) {
    case kUserClick:
      if (IsControl(*window, ControlKind::kPushButton)) {
        // The focus moves before the click, so the control being left handles its loss of focus
        // before the button's command runs.
        SetFocus(window->handle);
        SendMessage(window->handle, BM_CLICK, 0, 0);
      }
      break;
    case kUserEditText:
      EditText(*window, text);
      break;
    case kUserSelectEntry:
      SelectEntry(*window, static_cast<int>(message.wParam));
      break;
    case kUserExpandItem:
      if (IsControl(*window, ControlKind::kTreeView)) {
        SendMessage(window->handle, TVM_EXPAND, message.wParam, message.lParam);
      }
      break;
    case kUserSelectItem:
      if (IsControl(*window, ControlKind::kTreeView)) {
        SetFocus(window->handle);
        // TVC_BYMOUSE marks the selection as the user's doing and not the program's.
        SendMessage(window->handle, kTreeSelectBy, TVC_BYMOUSE, message.lParam);
      }
      break;
    case kUserSelectTab:
      SelectTab(*window, static_cast<int>(message.wParam));
      break;
    case kUserClose:
      // WM_CLOSE goes through the dialog's own procedure, which decides whether it closes.
      if (window->kind == WindowKind::kDialog) SendMessage(window->handle, WM_CLOSE, 0, 0);
      break;
    case kUserFocus:
      SetFocus(window->handle);
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace toolkit

using toolkit::Post;

// As with the other calls here, TRUE says that the message was posted; whether the button takes
// the click is decided at dispatch.
BOOL UserClick(HWND button) { return Post(button, toolkit::kUserClick, 0, 0); }

BOOL UserEditText(HWND edit, const std::string& text) {
  // Post makes the same test, but only after KeepText has run. Testing first avoids storing a text
  // that no message would take out again.
  if (!toolkit::FindWindowRecord(edit)) return FALSE;
  return Post(edit, toolkit::kUserEditText, 0, static_cast<LPARAM>(toolkit::KeepText(text)));
}

BOOL UserSelectEntry(HWND list, int index) {
  return Post(list, toolkit::kUserSelectEntry, static_cast<WPARAM>(index), 0);
}

BOOL UserExpandItem(HWND tree, HTREEITEM item, bool expand) {
  return Post(tree, toolkit::kUserExpandItem, expand ? TVE_EXPAND : TVE_COLLAPSE,
              reinterpret_cast<LPARAM>(item));
}

BOOL UserSelectItem(HWND tree, HTREEITEM item) {
  return Post(tree, toolkit::kUserSelectItem, 0, reinterpret_cast<LPARAM>(item));
}

BOOL UserSelectTab(HWND tab, int index) {
  return Post(tab, toolkit::kUserSelectTab, static_cast<WPARAM>(index), 0);
}

BOOL UserKey(HWND window, WPARAM virtualKey) {
  // HandleUserInput has no case for WM_KEYDOWN, so disabled windows are tested here, when posting.
  // A key for one is swallowed, yet the result is TRUE because the window exists.
  if (!toolkit::TakesInput(window)) return toolkit::FindWindowRecord(window) ? TRUE : FALSE;
  return Post(window, WM_KEYDOWN, virtualKey, 0);
}

BOOL UserClose(HWND dialog) { return Post(dialog, toolkit::kUserClose, 0, 0); }

BOOL UserFocus(HWND window) { return Post(window, toolkit::kUserFocus, 0, 0); }
