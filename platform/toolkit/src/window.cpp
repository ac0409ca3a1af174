// The window calls over the window table.
#include "platform/window.h"

#include <algorithm>
#include <cstring>

#include "backend.h"
#include "message_queue.h"
#include "platform/dialog.h"
#include "platform/wnd.h"
#include "window_table.h"

using toolkit::Change;
using toolkit::FindWindowRecord;
using toolkit::Window;
using toolkit::WindowKind;

namespace {

// One focus for the whole process; each dialog also remembers its own in its record. Read it
// through GetFocus, which checks that the window still exists.
HWND focus_window = nullptr;

}  // namespace

// Runs the procedure at once, inside the call; no queue is involved. A handle that names nothing,
// or a window without a procedure, gives 0.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The record stays alive through the call, even if the procedure destroys its window.
  const auto record = FindWindowRecord(window);
  if (!record || !record->procedure) return 0;
  return record->procedure(window, message, wParam, lParam);
}

LRESULT DefWindowProc(HWND window, UINT message, WPARAM /*wParam*/, LPARAM /*lParam*/) {
  const auto record = FindWindowRecord(window);
  if (!record) return 0;
  if (message == WM_CLOSE) {
    if (record->kind == WindowKind::kDialog) {
      // Closing a dialog is treated as pressing Cancel, so the dialog's own command handling
      // decides whether it ends.
      SendMessage(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                  reinterpret_cast<LPARAM>(GetDlgItem(window, IDCANCEL)));
    } else {
      DestroyWindow(window);
    }
  }
  return 0;
}

HWND CreateMessageWindow(MessageProcedure procedure) {
  if (!procedure) return nullptr;
  auto window = std::make_shared<Window>();
  window->kind = WindowKind::kMessage;
  // The caller's procedure takes no window handle, so this wrapper drops it to fit the record's
  // signature.
  window->procedure = [procedure = std::move(procedure)](HWND, UINT message, WPARAM wParam,
                                                         LPARAM lParam) {
    return procedure(message, wParam, lParam);
  };
  window->queue = toolkit::MessageQueue::OfThisThread();
  return toolkit::AddWindow(std::move(window));
}

// Tears a window down from the outside in. Owned windows go first; WM_DESTROY is sent while the
// controls still exist, WM_NCDESTROY once they are gone. The record leaves the table last, because
// SendMessage finds the procedure through it. A nested call for the same window, say from its
// WM_DESTROY handler, sees `destroying` and returns FALSE.
BOOL DestroyWindow(HWND handle) {
  const auto window = FindWindowRecord(handle);
  if (!window || window->destroying) return FALSE;
  window->destroying = true;

  for (HWND owned : toolkit::OwnedWindows(handle)) DestroyWindow(owned);
  if (window->visible) ShowWindow(handle, SW_HIDE);
  SendMessage(handle, WM_DESTROY, 0, 0);
  window->view.reset();
  // Iterates over a copy: destroying a control calls RemoveWindow, which takes it out of this
  // dialog's `controls`.
  const std::vector<HWND> controls = window->controls;
  for (HWND control : controls) DestroyWindow(control);
  SendMessage(handle, WM_NCDESTROY, 0, 0);

  // The object is detached after the last message, so that it can still receive WM_NCDESTROY.
  if (window->object != nullptr) window->object->Detach();
  if (focus_window == handle) focus_window = nullptr;
  toolkit::RemoveWindow(handle);
  return TRUE;
}

BOOL IsWindow(HWND window) { return FindWindowRecord(window) ? TRUE : FALSE; }

// Returns whether the window was disabled before, not whether the call succeeded: enabling an
// enabled window gives FALSE. The view is told of real changes only.
BOOL EnableWindow(HWND handle, BOOL enable) {
  const auto window = FindWindowRecord(handle);
  if (!window) return FALSE;
  const bool wasEnabled = window->enabled;
  window->enabled = enable != FALSE;
  if (wasEnabled != window->enabled) toolkit::NotifyChanged(handle, Change::kEnabled);
  return wasEnabled ? FALSE : TRUE;
}

BOOL IsWindowEnabled(HWND window) {
  const auto record = FindWindowRecord(window);
  return record && record->enabled ? TRUE : FALSE;
}

BOOL ShowWindow(HWND handle, int command) {
  const auto window = FindWindowRecord(handle);
  if (!window) return FALSE;
  const bool wasVisible = window->visible;
  window->visible = command != SW_HIDE;
  if (wasVisible != window->visible) toolkit::NotifyChanged(handle, Change::kVisible);
  return wasVisible ? TRUE : FALSE;
}

// A window counts as visible when its own flag and that of every parent are set. Owners are not
// looked at, so hiding an owner does not change the answer for its dialogs.
BOOL IsWindowVisible(HWND handle) {
  auto window = FindWindowRecord(handle);
  if (!window) return FALSE;
  for (; window; window = FindWindowRecord(window->parent)) {
    if (!window->visible) return FALSE;
  }
  return TRUE;
}

BOOL SetWindowText(HWND handle, LPCSTR text) {
  const auto window = FindWindowRecord(handle);
  if (!window) return FALSE;
  // Null counts as the empty text. Setting the text a window already has sends no notification.
  const std::string newText = text != nullptr ? text : "";
  if (window->text != newText) {
    window->text = newText;
    toolkit::NotifyChanged(handle, Change::kText);
  }
  return TRUE;
}

int GetWindowText(HWND handle, LPSTR text, int maxCount) {
  const auto window = FindWindowRecord(handle);
  if (!window || text == nullptr || maxCount < 1) return 0;
  // One byte is kept for the terminator: "Hello" with maxCount 4 is copied as "Hel" and 3 is
  // returned. The cut is by bytes, so it can fall inside a UTF-8 character.
  const std::size_t count = std::min(window->text.size(), static_cast<std::size_t>(maxCount - 1));
  std::memcpy(text, window->text.data(), count);
  text[count] = '\0';
  return static_cast<int>(count);
}

int GetWindowTextLength(HWND handle) {
  const auto window = FindWindowRecord(handle);
  return window ? static_cast<int>(window->text.size()) : 0;
}

BOOL GetWindowRect(HWND handle, RECT* rect) {
  const auto window = FindWindowRecord(handle);
  if (!window || rect == nullptr) return FALSE;
  *rect = window->rect;
  return TRUE;
}

BOOL MoveWindow(HWND handle, int x, int y, int width, int height, BOOL /*repaint*/) {
  const auto window = FindWindowRecord(handle);
  if (!window) return FALSE;
  // The record holds edges, not sizes: x 10 with width 40 gives left 10 and right 50.
  const RECT rect{x, y, x + width, y + height};
  const RECT& before = window->rect;
  if (rect.left != before.left || rect.top != before.top || rect.right != before.right ||
      rect.bottom != before.bottom) {
    window->rect = rect;
    toolkit::NotifyChanged(handle, Change::kGeometry);
  }
  return TRUE;
}

HWND GetParent(HWND handle) {
  const auto window = FindWindowRecord(handle);
  if (!window) return nullptr;
  // A control answers with its dialog; a window without a parent answers with its owner, which may
  // be null.
  return window->parent != nullptr ? window->parent : window->owner;
}

// Climbs from `child` through the parents, so a window is not its own child, and an owned dialog
// is not a child of its owner.
BOOL IsChild(HWND parent, HWND child) {
  if (parent == nullptr) return FALSE;
  for (auto window = FindWindowRecord(child); window; window = FindWindowRecord(window->parent)) {
    if (window->parent == parent) return TRUE;
  }
  return FALSE;
}

// Moves the focus and returns the window that had it. An unknown handle changes nothing; null
// takes the focus away. Both the global focus and the dialog's own are set before anyone is
// notified, so that a view asking during the notification sees the new state.
HWND SetFocus(HWND handle) {
  const HWND previous = GetFocus();
  const auto window = FindWindowRecord(handle);
  if (handle != nullptr && !window) return nullptr;
  focus_window = handle;
  if (const auto dialog = FindWindowRecord(toolkit::DialogOf(handle))) dialog->focus = handle;
  if (handle != previous) {
    if (previous != nullptr) toolkit::NotifyChanged(previous, Change::kFocus);
    if (handle != nullptr) toolkit::NotifyChanged(handle, Change::kFocus);
  }
  return previous;
}

HWND GetFocus() { return IsWindow(focus_window) ? focus_window : nullptr; }
