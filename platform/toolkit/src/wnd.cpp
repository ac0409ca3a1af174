/*
 * Ties C++ window objects to window handles: most methods pass their call on to the free function
 * of the same name with the object's handle. An attachment is kept on both sides, as the object's
 * handle and as the record's object pointer, and Attach and Detach change the two together.
 * Messages take the way back: ObjectProcedure finds the object attached to the window and calls
 * its WindowProc, which offers commands to OnCommand before falling back to DefWindowProc.
 */
#include "platform/wnd.h"

#include <algorithm>

#include "backend.h"
#include "platform/dialog.h"
#include "window_object.h"
#include "window_table.h"

namespace toolkit {

// The object is looked up for each message, so attaching or detaching takes effect from the next
// message on.
LRESULT ObjectProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto record = FindWindowRecord(window);
  if (record && record->object != nullptr) {
    return WindowObjectAccess::WindowProc(*record->object, message, wParam, lParam);
  }
  return DefWindowProc(window, message, wParam, lParam);
}

}  // namespace toolkit

CWnd::CWnd() = default;

// The wrappers made by GetDlgItem are detached first, so that their own destructors leave the
// controls alone. The object then detaches itself before its window is destroyed, so the destroy
// messages go to DefWindowProc and not to a half-destroyed object.
CWnd::~CWnd() {
  for (const auto& made : madeForControls_) made->Detach();
  if (m_hWnd != nullptr) ::DestroyWindow(Detach());
}

BOOL CWnd::Attach(HWND window) {
  const auto record = toolkit::FindWindowRecord(window);
  if (m_hWnd != nullptr || !record) return FALSE;
  // A window has one object at a time. A wrapper made by GetDlgItem gives way to the newcomer; an
  // object attached in another way stays, and the call fails.
  if (record->object != nullptr) {
    if (!record->object->madeByGetDlgItem_) return FALSE;
    record->object->Detach();
  }
  record->object = this;
  m_hWnd = window;
  return TRUE;
}

// The window lives on, and its handle is returned to the caller. The record is cleared only if it
// still points to this object.
HWND CWnd::Detach() {
  const HWND window = m_hWnd;
  const auto record = toolkit::FindWindowRecord(window);
  if (record && record->object == this) record->object = nullptr;
  m_hWnd = nullptr;
  return window;
}

BOOL CWnd::DestroyWindow() { return ::DestroyWindow(m_hWnd); }

BOOL CWnd::ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }

BOOL CWnd::EnableWindow(BOOL enable) { return ::EnableWindow(m_hWnd, enable); }

BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }

BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }

void CWnd::SetWindowText(LPCSTR text) { ::SetWindowText(m_hWnd, text); }

void CWnd::GetWindowText(std::string& text) const {
  const auto record = toolkit::FindWindowRecord(m_hWnd);
  text = record ? record->text : "";
}

int CWnd::GetWindowText(LPSTR text, int maxCount) const {
  return ::GetWindowText(m_hWnd, text, maxCount);
}

// Returns the object already attached to the control, or makes a wrapper that this object owns, so
// a second call for the same id gives the same pointer. A wrapper later displaced by Attach stays
// in the list without a window, so the pointer remains valid as long as this object lives.
CWnd* CWnd::GetDlgItem(int id) const {
  const auto control = toolkit::FindWindowRecord(::GetDlgItem(m_hWnd, id));
  if (!control) return nullptr;
  if (control->object != nullptr) return control->object;
  auto made = std::make_unique<CWnd>();
  made->madeByGetDlgItem_ = true;
  made->Attach(control->handle);
  madeForControls_.push_back(std::move(made));
  return madeForControls_.back().get();
}

void CWnd::SetDlgItemText(int id, LPCSTR text) { ::SetDlgItemText(m_hWnd, id, text); }

void CWnd::CenterWindow(HWND alternateOwner) {
  RECT window{};
  if (!::GetWindowRect(m_hWnd, &window)) return;
  const RECT screen = toolkit::CurrentBackend().Screen();
  // The screen is the fallback when there is no window to centre over, or when its rectangle
  // cannot be read.
  RECT area = screen;
  const HWND over = alternateOwner != nullptr ? alternateOwner : ::GetParent(m_hWnd);
  if (over != nullptr) ::GetWindowRect(over, &area);

  const LONG width = window.right - window.left;
  const LONG height = window.bottom - window.top;
  // For an area from 100 to 500 and a width of 200, x is 100 + (400 - 200) / 2 = 200.
  LONG x = area.left + (area.right - area.left - width) / 2;
  LONG y = area.top + (area.bottom - area.top - height) / 2;
  // The lower bound is applied last, so a window larger than the screen keeps its top left corner
  // in view: on a screen from 0 to 800, a width of 1000 gives at most -200, which becomes 0.
  x = std::max(screen.left, std::min(x, screen.right - width));
  y = std::max(screen.top, std::min(y, screen.bottom - height));
  ::MoveWindow(m_hWnd, x, y, width, height, TRUE);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::SendMessage(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return m_hWnd != nullptr ? ::PostMessage(m_hWnd, message, wParam, lParam) : FALSE;
}

BOOL CWnd::PreTranslateMessage(MSG* /*message*/) { return FALSE; }

// A command that OnCommand handles ends here with 0. For a dialog, WM_CLOSE goes on to
// DefWindowProc and comes back as a WM_COMMAND for IDCANCEL.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && OnCommand(wParam, lParam)) return 0;
  return ::DefWindowProc(m_hWnd, message, wParam, lParam);
}

// An override returns TRUE to say that it dealt with the command.
BOOL CWnd::OnCommand(WPARAM /*wParam*/, LPARAM /*lParam*/) { return FALSE; }
