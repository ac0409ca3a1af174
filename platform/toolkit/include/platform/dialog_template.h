// Dialog templates: a dialog's size, caption, style, font and controls, in dialog units.
//
// A horizontal dialog unit is a quarter of the dialog font's average character width, a
// vertical one an eighth of its height; the toolkit converts them with the font's metrics
// when it makes the window.
#ifndef PLATFORM_DIALOG_TEMPLATE_H
#define PLATFORM_DIALOG_TEMPLATE_H

#include <string>
#include <vector>

#include "platform/types.h"

// Window styles.
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;  // the caption's close box
inline constexpr DWORD WS_GROUP = 0x00020000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;

// Dialog styles.
inline constexpr DWORD DS_SETFONT = 0x00000040;
inline constexpr DWORD DS_MODALFRAME = 0x00000080;
inline constexpr DWORD DS_CENTER = 0x00000800;
inline constexpr DWORD DS_CONTROL = 0x00000400;  // a dialog inside another (a property page)

// Control styles (the edit, list, tree and tab styles are in controls.h).
inline constexpr DWORD SS_LEFT = 0x00000000;  // left-aligned text that wraps at word breaks
inline constexpr DWORD BS_PUSHBUTTON = 0x00000000;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x00000001;  // the button Enter presses
inline constexpr DWORD PBS_SMOOTH = 0x00000001;        // a continuous progress bar

enum class ControlKind {
  kStatic,      // a text label
  kPushButton,  // sends WM_COMMAND (id, BN_CLICKED) to its dialog when clicked
  kCheckBox,
  kEdit,
  kGroupBox,
  kListBox,
  kComboBox,
  kTreeView,
  kProgressBar,  // see progress_ctrl.h
  kTabControl,   // see controls.h
};

struct DialogControl {
  ControlKind kind;
  int id;
  int x;
  int y;
  int width;
  int height;
  std::string text;
  DWORD style;  // the control's own style, with WS_TABSTOP, WS_BORDER, WS_DISABLED, WS_GROUP
};

// Controls are made in order, all visible; the first with WS_TABSTOP gets the focus.
struct DialogTemplate {
  int id;
  int x;
  int y;
  int width;
  int height;
  DWORD style;
  std::string caption;
  std::string fontName;
  int fontSize;  // points
  std::vector<DialogControl> controls;
};

#endif  // PLATFORM_DIALOG_TEMPLATE_H
