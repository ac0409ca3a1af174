// Dialogs made from templates: CDialog, control data exchange, and the dialog calls.
//
// A dialog is made from a DialogTemplate (dialog_template.h): modeless with Create, modal with
// DoModal. Whether a dialog can be made depends on where it is shown: a console shows a
// modeless dialog that holds a progress bar (as one live line on standard error), and a modal
// dialog as a line form that reads one command per line from standard input, a terminal or a
// pipe (the end of the input is Cancel; `help` lists the commands). Anything else, and a modal
// dialog when standard input is neither (a service's /dev/null), fails to be made there,
// exactly as a window that cannot be made fails (Create returns FALSE, DoModal -1), and the
// console says so in one line.
//
// Keyboard handling (IsDialogMessage, which CDialog::PreTranslateMessage calls for messages to
// the dialog and its controls): Escape is the IDCANCEL command; Enter presses the focused push
// button, else the default push button, else is the IDOK command. The caption's close box
// (WM_CLOSE) is the IDCANCEL command too.
#ifndef PLATFORM_DIALOG_H
#define PLATFORM_DIALOG_H

#include <cstdint>
#include <string>

#include "platform/dialog_template.h"
#include "platform/message_queue.h"
#include "platform/types.h"
#include "platform/window.h"
#include "platform/wnd.h"

// A push button's notification in WM_COMMAND (the high word of wParam; lParam is the button).
inline constexpr WORD BN_CLICKED = 0;
// Clicks a push button, as the user would.
inline constexpr UINT BM_CLICK = 0x00F5;

// The control `id` of a dialog; null when there is none.
PLATFORM_API HWND GetDlgItem(HWND dialog, int id);
PLATFORM_API int GetDlgCtrlID(HWND control);
PLATFORM_API BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text);
// Ends the dialog with `result`: hides it and, for a modal one, ends DoModal's loop. A
// modeless dialog stays until destroyed.
PLATFORM_API BOOL EndDialog(HWND dialog, INT_PTR result);
// Handles `message` if it is for `dialog` or one of its controls: the dialog's keyboard keys
// act (see above), any other message is translated and dispatched. FALSE when the message is
// for another window.
PLATFORM_API BOOL IsDialogMessage(HWND dialog, MSG* message);
// Converts `rect` from the dialog's units into the screen's, with the dialog font's metrics.
PLATFORM_API BOOL MapDialogRect(HWND dialog, RECT* rect);

// The exchange between a dialog's controls and its members, run by UpdateData.
//
// Validation: when a control's text cannot be taken (not a number, out of range), the DDX or
// DDV call shows a warning message box (owned by the dialog, captioned by the caption of the
// top-level window it sits in, warning icon), puts the focus on the control with its whole
// text selected, and fails the exchange. Once failed, the calls after it in the same exchange
// do nothing, and UpdateData returns FALSE.
class PLATFORM_API CDataExchange {
 public:
  CDataExchange(CWnd* dialog, BOOL saveAndValidate);

  // The edit field that the DDV calls after it check.
  HWND PrepareEditCtrl(int id);
  // Shows `warning`, focuses the prepared control with its text selected, and fails.
  void Fail(const std::string& warning);
  bool Failed() const { return m_bFailed; }

  BOOL m_bSaveAndValidate;  // nonzero: controls to members; zero: members to controls
  CWnd* m_pDlgWnd;
  HWND m_hWndLastControl = nullptr;
  bool m_bFailed = false;
};

// Attaches `control` to the dialog's control `id`, once.
PLATFORM_API void DDX_Control(CDataExchange* exchange, int id, CWnd& control);
// Moves the text of the control `id` to or from `value`.
PLATFORM_API void DDX_Text(CDataExchange* exchange, int id, std::string& value);
// A decimal unsigned integer: shown with "%u"; taken from the start of the text (leading blanks
// skipped, anything after the number ignored). No digits, a sign, or more than 32 bits fail
// with "Please enter a whole number."
PLATFORM_API void DDX_Text(CDataExchange* exchange, int id, std::uint32_t& value);
// A single-precision float: shown with "%.*g" at 6 significant digits; taken from the start of
// the text as a decimal number in double precision (no infinity, NaN or hexadecimal), then
// stored as a float. No number fails with "Please enter a number."
PLATFORM_API void DDX_Text(CDataExchange* exchange, int id, float& value);
// Range checks of the value just exchanged, both ends included, when taking the controls:
// "Please enter a whole number between <min> and <max>." and
// "Please enter a number between <min> and <max>." (the ends as "%.*g" at 6 digits).
PLATFORM_API void DDV_MinMaxUInt(CDataExchange* exchange, std::uint32_t value, std::uint32_t min,
                                 std::uint32_t max);
PLATFORM_API void DDV_MinMaxFloat(CDataExchange* exchange, float value, float min, float max);

class PLATFORM_API CDialog : public CWnd {
 public:
  CDialog();
  // For DoModal: the template (which must outlive the object) and the owner window.
  explicit CDialog(const DialogTemplate& dialogTemplate, HWND owner = nullptr);
  ~CDialog() override;

  // Makes the dialog as a modeless window owned by `owner` (null: none), runs OnInitDialog,
  // and shows it when the template has WS_VISIBLE. FALSE when the window cannot be made (it
  // cannot be shown here, `owner` names no window, or the object is attached already).
  BOOL Create(const DialogTemplate& dialogTemplate, HWND owner = nullptr);

  // Makes the dialog from the constructor's template as a modal window, disables the owner,
  // and runs a message loop until EndDialog; then enables the owner again, destroys the
  // window and returns EndDialog's result. -1 when the window cannot be made. A quit request
  // ends the loop too: it is posted again for the outer loop and -1 is returned.
  virtual INT_PTR DoModal();

  void EndDialog(int result);

  // Runs DoDataExchange: members to controls (FALSE) or controls to members (TRUE). FALSE when
  // a control's text failed validation (see CDataExchange).
  BOOL UpdateData(BOOL saveAndValidate = TRUE);

  // The dialog's keyboard handling (IsDialogMessage) for messages to it and its controls.
  BOOL PreTranslateMessage(MSG* message) override;

 protected:
  // After the window and its controls are made, before it is shown. CDialog exchanges the
  // members into the controls. Returning nonzero gives the focus to the first tab stop.
  virtual BOOL OnInitDialog();
  // The IDOK command: CDialog takes the controls into the members and ends with IDOK.
  virtual void OnOK();
  // The IDCANCEL command: CDialog ends with IDCANCEL.
  virtual void OnCancel();
  // The class's control exchange, run by UpdateData. CDialog exchanges nothing.
  virtual void DoDataExchange(CDataExchange* exchange);

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // CDialog's event table: IDOK to OnOK, IDCANCEL to OnCancel.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  const DialogTemplate* template_ = nullptr;
  HWND owner_ = nullptr;
};

#endif  // PLATFORM_DIALOG_H
