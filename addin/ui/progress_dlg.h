// CProgressDlg: the modeless window that shows how far a long run has got and lets the user
// cancel it.
//
// The run drives it between units of work: it never runs a loop of its own. Calling order:
// construct; assign m_nTotal; Show; then StepIt and PumpMessages after each unit, reading
// m_bCancelled after every pump; SetStatus at each phase; destroy at the end. When Show
// fails the run goes on without the dialog (and cannot be cancelled).
//
// The Cancel command (the Cancel button, Escape, the caption's close box, Ctrl-C on a
// console) sets m_bCancelled and ends the dialog, which hides it; the object stays until the
// caller destroys it. While it is up the owner window is normally disabled, so the dialog
// acts as a modal one without blocking the run.
#ifndef ADDIN_UI_PROGRESS_DLG_H
#define ADDIN_UI_PROGRESS_DLG_H

#include <cstdint>
#include <string>

#include "platform/toolkit.h"

// The dialog template and its controls.
inline constexpr int IDD_PROGRESS = 9;
inline constexpr int IDC_PROGRESS_STATUS = 201;  // the status line
inline constexpr int IDC_PROGRESS_BAR = 202;

// Template 9: 186 x 74 dialog units in "MS Shell Dlg" 8; a caption with a close box, a modal
// frame, visible from creation; the status line, the bar, and the Cancel button (the only
// tab stop).
const DialogTemplate& ProgressDialogTemplate();

class CProgressDlg : public CDialog {
 public:
  // Copies `title` and keeps `owner` (may be null). Makes no window.
  CProgressDlg(const std::string& title, HWND owner);
  // Enables the owner again, if there is one (whether or not Show disabled it), and destroys
  // the window if it exists.
  ~CProgressDlg() override;

  // Makes the window from template 9, modeless and owned by m_pOwner. When it cannot be made,
  // returns false and changes nothing else. Otherwise disables the owner (if `disableOwner`
  // and there is one), centres the dialog over the owner (the screen when there is none),
  // puts m_strTitle in the caption, sets the bar's range to 0..m_nTotal with a step of 1,
  // and returns true.
  bool Show(bool disableOwner);

  // The status line's text; nothing without a window.
  void SetStatus(const std::string& text);

  // One step done: advances the bar, counts it in m_nDone, and shows the whole percentage of
  // m_nTotal in the caption, "<title> - <n>%", when it is higher than any shown before. The
  // percentage is m_nDone / m_nTotal * 100 in double precision, truncated (divided first:
  // 29 of 100 gives 28); beyond m_nTotal it rises above 100. A total of 0 leaves the caption.
  void StepIt();

  // Handles the messages waiting for the thread, any window's, one at a time, and returns
  // when none is left, at a cancel, or at a quit request (which is posted again, exit code 0,
  // for the host's loop). Never waits. Returns at once when already cancelled. With
  // `escapeCancels`, an Escape character waiting for any window is the Cancel command.
  void PumpMessages(bool escapeCancels);

  HWND m_pOwner;
  std::uint32_t m_nTotal;  // assigned by the caller before Show
  std::uint32_t m_nDone;
  bool m_bCancelled;
  std::string m_strTitle;
  CProgressCtrl m_ctlProgress;  // control 202
  std::int32_t m_nLastPercent;  // the highest percentage shown in the caption; -1 for none

 protected:
  void DoDataExchange(CDataExchange* exchange) override;
  // The event table: the Cancel command.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void OnCancelCommand();
};

#endif  // ADDIN_UI_PROGRESS_DLG_H
