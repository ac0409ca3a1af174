// Dialog windows: made from templates, and the dialog calls.
#include "dialog_manager.h"

#include <memory>

#include "backend.h"
#include "controls.h"
#include "message_queue.h"
#include "platform/dialog.h"
#include "window_object.h"
#include "window_table.h"

namespace toolkit {
namespace {

// The conversion takes edges, not sizes, so the far corner is passed as x + width and y + height.
// With characters 6 pixels wide, x 8 and width 40 become the edges 12 and 72.
RECT ControlRect(const DialogControl& control, FontMetrics font) {
  return DialogUnitsToPixels(
      {control.x, control.y, control.x + control.width, control.y + control.height}, font);
}

// The record is filled in completely before AddWindow makes it findable by handle. It takes the
// calling thread's queue, so messages posted to the control are read by the thread that made the
// dialog.
void AddControl(HWND dialog, const DialogControl& control, FontMetrics font) {
  auto window = std::make_shared<Window>();
  window->kind = WindowKind::kControl;
  window->control = control.kind;
  window->parent = dialog;
  window->id = control.id;
  window->style = control.style;
  window->text = control.text;
  window->visible = true;
  window->enabled = (control.style & WS_DISABLED) == 0;
  window->rect = ControlRect(control, font);
  window->procedure = MakeControlProcedure(control.kind);
  window->queue = MessageQueue::OfThisThread();
  AddWindow(std::move(window));
}

// Goes by the order of the dialog's control list and passes over disabled controls and handles
// without a record. Null when nothing qualifies, and then the focus is left alone.
HWND FirstTabStop(const Window& dialog) {
  for (HWND control : dialog.controls) {
    const auto window = FindWindowRecord(control);
    if (window && (window->style & WS_TABSTOP) != 0 && window->enabled) return control;
  }
  return nullptr;
}

// When ids repeat, the first control in the list wins.
std::shared_ptr<Window> FindControl(const Window& dialog, int id) {
  for (HWND control : dialog.controls) {
    auto window = FindWindowRecord(control);
    if (window && window->id == id) return window;
  }
  return nullptr;
}

// The command Enter gives when no push button has the focus: the default push button's,
// else IDOK.
int EnterCommand(const Window& dialog) {
  for (HWND control : dialog.controls) {
    const auto window = FindWindowRecord(control);
    // A disabled default button still counts here. SendCommand then drops its command, so Enter
    // does nothing rather than falling back to IDOK.
    if (window && window->control == ControlKind::kPushButton &&
        (window->style & BS_DEFPUSHBUTTON) != 0) {
      return window->id;
    }
  }
  return IDOK;
}

// The command as its button gives it; nothing when the button is disabled.
void SendCommand(const Window& dialog, int id) {
  const auto button = FindControl(dialog, id);
  // A missing button does not stop the command: Escape sends IDCANCEL, with a null control handle,
  // even in a dialog that has no Cancel button.
  if (button && !button->enabled) return;
  SendMessage(dialog.handle, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
              reinterpret_cast<LPARAM>(button ? button->handle : nullptr));
}

}  // namespace

// Works in a fixed order: the dialog's record, its controls, the view, the attached object,
// WM_INITDIALOG, focus, and showing last. Each step relies on the ones before it.
HWND CreateDialogWindow(const DialogTemplate& dialogTemplate, HWND owner, bool modal, CWnd* object,
                        HWND parent) {
  if (owner != nullptr && !IsWindow(owner)) return nullptr;
  if (parent != nullptr && !IsWindow(parent)) return nullptr;
  // An object stands for one window at a time, so an attached one is refused before anything is
  // made.
  if (object != nullptr && object->m_hWnd != nullptr) return nullptr;
  Backend& backend = CurrentBackend();

  auto dialog = std::make_shared<Window>();
  dialog->kind = WindowKind::kDialog;
  dialog->owner = owner;
  dialog->parent = parent;
  dialog->style = dialogTemplate.style;
  dialog->text = dialogTemplate.caption;
  dialog->enabled = (dialogTemplate.style & WS_DISABLED) == 0;
  dialog->modal = modal;
  // Measured before any size is worked out, since the dialog's rectangle and those of its controls
  // all depend on it. It stays in the record for MapDialogRect.
  dialog->font = backend.MeasureFont(dialogTemplate.fontName, dialogTemplate.fontSize);
  dialog->rect =
      DialogUnitsToPixels({0, 0, dialogTemplate.width, dialogTemplate.height}, dialog->font);
  dialog->procedure = ObjectProcedure;
  dialog->queue = MessageQueue::OfThisThread();
  const HWND handle = AddWindow(dialog);
  for (const DialogControl& control : dialogTemplate.controls) {
    AddControl(handle, control, dialog->font);
  }

  dialog->view = backend.CreateView(handle, dialogTemplate, modal);
  // The object is not attached yet, so a failure here takes down the window and leaves the
  // object's m_hWnd null.
  if (!dialog->view) {
    DestroyWindow(handle);
    return nullptr;
  }
  // Attached before WM_INITDIALOG is sent, so that the object's own handler receives it.
  if (object != nullptr) object->Attach(handle);
  const LRESULT giveFocus = SendMessage(handle, WM_INITDIALOG, 0, 0);
  // The handler may have destroyed the dialog. The local pointer still keeps the record alive, so
  // the handle has to be asked.
  if (!IsWindow(handle)) return nullptr;
  // Zero means the handler has placed the focus itself, as CPropertySheet::OnInitDialog does.
  if (giveFocus != 0) {
    if (const HWND first = FirstTabStop(*dialog)) SetFocus(first);
  }
  if ((dialogTemplate.style & WS_VISIBLE) != 0) ShowWindow(handle, SW_SHOW);
  return handle;
}

}  // namespace toolkit

using toolkit::FindWindowRecord;
using toolkit::WindowKind;

HWND GetDlgItem(HWND dialog, int id) {
  const auto window = FindWindowRecord(dialog);
  if (!window) return nullptr;
  const auto control = toolkit::FindControl(*window, id);
  return control ? control->handle : nullptr;
}

// A 0 can mean either an unknown handle or a window whose id is 0.
int GetDlgCtrlID(HWND control) {
  const auto window = FindWindowRecord(control);
  return window ? window->id : 0;
}

BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text) {
  const HWND control = GetDlgItem(dialog, id);
  return control != nullptr ? SetWindowText(control, text) : FALSE;
}

// Ends the dialog without destroying it: the flag and the result stay in the record, to be read
// after the handler that called this has returned.
BOOL EndDialog(HWND dialog, INT_PTR result) {
  const auto window = FindWindowRecord(dialog);
  if (!window || window->kind != WindowKind::kDialog) return FALSE;
  window->ended = true;
  window->result = result;
  ShowWindow(dialog, SW_HIDE);
  return TRUE;
}

// TRUE means the message has been dealt with here, dispatching included, so the caller must not
// translate or dispatch it again. FALSE leaves it to the caller.
BOOL IsDialogMessage(HWND dialog, MSG* message) {
  const auto window = FindWindowRecord(dialog);
  if (!window || message == nullptr) return FALSE;
  if (message->hwnd != dialog && !IsChild(dialog, message->hwnd)) return FALSE;

  // Escape (27) and Return (13) have the same value as key codes and as characters, so one test
  // serves both messages. A key press taken here is not translated, so it gives one command and no
  // WM_CHAR follows.
  const bool key = message->message == WM_KEYDOWN || message->message == WM_CHAR;
  if (key && message->wParam == VK_ESCAPE) {
    toolkit::SendCommand(*window, IDCANCEL);
  } else if (key && message->wParam == VK_RETURN) {
    // The focused push button is pressed, in its own dialog (a property page's, or this one);
    // else this dialog's default command.
    const auto focused = FindWindowRecord(GetFocus());
    const auto focusedDialog = focused ? FindWindowRecord(focused->parent) : nullptr;
    if (focusedDialog && focused->kind == WindowKind::kControl &&
        focused->control == ControlKind::kPushButton && IsChild(dialog, focused->handle)) {
      toolkit::SendCommand(*focusedDialog, focused->id);
    } else {
      // Only this dialog's own control list is searched for the default button. With the focus in
      // an edit field of a property page, Enter therefore gives the sheet's OK.
      toolkit::SendCommand(*window, toolkit::EnterCommand(*window));
    }
  } else {
    TranslateMessage(message);
    DispatchMessage(message);
  }
  return TRUE;
}

// Converts in place with the font measured when the dialog was made. On FALSE the rectangle is
// unchanged.
BOOL MapDialogRect(HWND dialog, RECT* rect) {
  const auto window = FindWindowRecord(dialog);
  if (!window || window->kind != WindowKind::kDialog || rect == nullptr) return FALSE;
  *rect = toolkit::DialogUnitsToPixels(*rect, window->font);
  return TRUE;
}
