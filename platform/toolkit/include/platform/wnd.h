// CWnd: a C++ object attached to a window.
//
// While attached, the object is the window's procedure (WindowProc) and its calls act on
// m_hWnd; when the window is destroyed the object is detached and m_hWnd becomes null. Every
// member that acts on the window does nothing (or answers 0) while m_hWnd is null. An object
// destroyed while attached destroys its window.
#ifndef PLATFORM_WND_H
#define PLATFORM_WND_H

#include <memory>
#include <string>
#include <vector>

#include "platform/message_queue.h"
#include "platform/types.h"
#include "platform/window.h"

namespace toolkit {
struct WindowObjectAccess;
}  // namespace toolkit

class PLATFORM_API CWnd {
 public:
  CWnd();
  virtual ~CWnd();
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND GetSafeHwnd() const { return m_hWnd; }

  // Attaches the object to `window`, which has no object yet (or only one that GetDlgItem
  // made, which is then detached). FALSE when this object is attached already or the window
  // cannot take it.
  BOOL Attach(HWND window);
  // Detaches the object, leaving the window as it is; returns the window.
  HWND Detach();

  BOOL DestroyWindow();
  BOOL ShowWindow(int command);
  BOOL EnableWindow(BOOL enable = TRUE);
  BOOL IsWindowEnabled() const;
  BOOL IsWindowVisible() const;
  void SetWindowText(LPCSTR text);
  void GetWindowText(std::string& text) const;
  int GetWindowText(LPSTR text, int maxCount) const;

  // The control `id` of this dialog: the object attached to it, or one made for it that this
  // object keeps until it is destroyed. Null when there is no such control.
  CWnd* GetDlgItem(int id) const;
  void SetDlgItemText(int id, LPCSTR text);

  // Centres the window over `alternateOwner`, else over its owner, else over the screen,
  // keeping it on the screen.
  void CenterWindow(HWND alternateOwner = nullptr);

  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

  // Gives the object a look at a message before it is translated and dispatched; nonzero
  // means it has been handled. CWnd handles none.
  virtual BOOL PreTranslateMessage(MSG* message);

  HWND m_hWnd = nullptr;

 protected:
  // The window's procedure while the object is attached. CWnd routes WM_COMMAND to OnCommand
  // and everything else (and commands OnCommand leaves) to DefWindowProc.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // The class's event table: the commands it handles. Nonzero when handled; a class that
  // overrides it falls back on its base class's table for the commands it does not handle.
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);

 private:
  friend struct toolkit::WindowObjectAccess;

  mutable std::vector<std::unique_ptr<CWnd>> madeForControls_;
  bool madeByGetDlgItem_ = false;
};

#endif  // PLATFORM_WND_H
