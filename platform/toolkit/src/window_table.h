// The windows of the process: what each handle names.
//
// The calls marked PLATFORM_API are open to the desktop back end's library, which reads the
// window model directly.
#ifndef PLATFORM_TOOLKIT_WINDOW_TABLE_H
#define PLATFORM_TOOLKIT_WINDOW_TABLE_H

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialog_units.h"
#include "platform/dialog_template.h"
#include "platform/window.h"

class CWnd;

namespace toolkit {

class DialogView;
class MessageQueue;

using WindowProcedure = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

enum class WindowKind { kMessage, kDialog, kControl };

// What changed in a window, as its dialog's view is told.
// kItems: a list's, drop-down list's, tree's or tab control's entries (added, removed, their
// text, data, images or expansion); kSelection: which entry, item or tab is selected, or an
// edit field's selected text; kFocus: the dialog's focus; kGeometry: position or size;
// kStyle: a style bit such as read-only.
enum class Change {
  kText,
  kVisible,
  kEnabled,
  kValue,
  kItems,
  kSelection,
  kFocus,
  kGeometry,
  kStyle
};

struct Window {
  HWND handle = nullptr;
  WindowKind kind = WindowKind::kMessage;
  ControlKind control = ControlKind::kStatic;  // for kControl
  HWND parent = nullptr;                       // the dialog of a control
  HWND owner = nullptr;                        // the owner of a dialog
  int id = 0;                                  // a control's id
  DWORD style = 0;
  std::string text;
  bool enabled = true;
  bool visible = false;
  bool destroying = false;
  RECT rect{};
  WindowProcedure procedure;
  std::shared_ptr<MessageQueue> queue;  // of the thread that made it
  std::vector<HWND> controls;           // of a dialog, in template order

  // A dialog's state.
  FontMetrics font{};
  HWND focus = nullptr;
  bool modal = false;
  bool ended = false;
  INT_PTR result = 0;
  std::unique_ptr<DialogView> view;  // how the back end shows it

  CWnd* object = nullptr;  // the C++ object attached to it
};

// Gives the window a new handle, enters it in the table (and in its parent's controls) and
// returns the handle.
HWND AddWindow(std::shared_ptr<Window> window);
// The window `handle` names, or null.
// Exported for the desktop back end, a library of its own.
PLATFORM_API std::shared_ptr<Window> FindWindowRecord(HWND handle);
// Takes the window out of the table and out of its parent's controls.
void RemoveWindow(HWND handle);
// The windows that `owner` owns.
std::vector<HWND> OwnedWindows(HWND owner);

// The dialog that `handle` is or sits in; null when it is not part of a dialog.
PLATFORM_API HWND DialogOf(HWND handle);
// Tells the view of the window's dialog that the window changed.
PLATFORM_API void NotifyChanged(HWND handle, Change change);

}  // namespace toolkit

#endif  // PLATFORM_TOOLKIT_WINDOW_TABLE_H
