/*
 * Builds the progress window from a fixed template and keeps its bar, caption percentage and
 * cancel flag in step with a run that calls in between units of work. Show creates the window,
 * StepIt advances the count, and PumpMessages lets waiting input through, so a posted Cancel click
 * takes effect when the caller pumps. OnCommand turns the Cancel command into m_bCancelled, which
 * also stops the pump.
 */
#include "progress_dlg.h"

#include <algorithm>
#include <climits>

const DialogTemplate& ProgressDialogTemplate() {
  static const DialogTemplate dialogTemplate{
      IDD_PROGRESS,
      0,
      0,
      186,
      74,
      WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME | DS_SETFONT,
      "Progress",
      "MS Shell Dlg",
      8,
      {{ControlKind::kStatic, IDC_PROGRESS_STATUS, 7, 7, 172, 8, "", SS_LEFT},
       {ControlKind::kProgressBar, IDC_PROGRESS_BAR, 7, 28, 172, 14, "", PBS_SMOOTH | WS_BORDER},
       {ControlKind::kPushButton, IDCANCEL, 67, 53, 50, 14, "Cancel", BS_PUSHBUTTON | WS_TABSTOP}}};
  return dialogTemplate;
}

CProgressDlg::CProgressDlg(const std::string& title, HWND owner)
    : m_pOwner(owner), m_nDone(0), m_bCancelled(false), m_strTitle(title), m_nLastPercent(-1) {}

CProgressDlg::~CProgressDlg() {
  // The owner is enabled before the window goes, so that activation can return to it; a disabled
  // window would be passed over.
  if (m_pOwner != nullptr) ::EnableWindow(m_pOwner, TRUE);
  if (m_hWnd != nullptr) DestroyWindow();
}

bool CProgressDlg::Show(bool disableOwner) {
  if (!Create(ProgressDialogTemplate(), m_pOwner)) return false;
  if (disableOwner && m_pOwner != nullptr) ::EnableWindow(m_pOwner, FALSE);
  CenterWindow();
  SetWindowText(m_strTitle.c_str());
  m_ctlProgress.SetRange32(0, static_cast<int>(m_nTotal));
  m_ctlProgress.SetStep(1);
  return true;
}

void CProgressDlg::SetStatus(const std::string& text) {
  if (m_hWnd != nullptr) SetDlgItemText(IDC_PROGRESS_STATUS, text.c_str());
}

void CProgressDlg::StepIt() {
  m_ctlProgress.StepIt();
  ++m_nDone;
  if (m_nTotal == 0) return;
  const double share = static_cast<double>(m_nDone) / static_cast<double>(m_nTotal) * 100.0;
  // The cap keeps the cast defined: with a total of 1, 21474837 steps already give 2147483700,
  // above INT_MAX.
  const auto percent = static_cast<std::int32_t>(std::min(share, static_cast<double>(INT_MAX)));
  if (percent > m_nLastPercent) {
    SetWindowText((m_strTitle + " - " + std::to_string(percent) + "%").c_str());
    m_nLastPercent = percent;
  }
}

void CProgressDlg::PumpMessages(bool escapeCancels) {
  if (m_bCancelled) return;
  MSG message{};
  while (::PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE)) {
    // The message is only peeked at here and still queued. The cancel is recorded first; the
    // Escape is then removed and handed on like other messages, and the check at the bottom ends
    // the loop.
    if (escapeCancels && message.message == WM_CHAR && message.wParam == VK_ESCAPE) {
      OnCancelCommand();
    }
    if (!::PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) return;
    if (message.message == WM_QUIT) {
      ::PostQuitMessage(0);
      return;
    }
    if (!PreTranslateMessage(&message)) {
      ::TranslateMessage(&message);
      ::DispatchMessage(&message);
    }
    if (m_bCancelled) return;
  }
}

void CProgressDlg::DoDataExchange(CDataExchange* exchange) {
  CDialog::DoDataExchange(exchange);
  DDX_Control(exchange, IDC_PROGRESS_BAR, m_ctlProgress);
}

BOOL CProgressDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == IDCANCEL && HIWORD(wParam) == BN_CLICKED) {
    OnCancelCommand();
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

void CProgressDlg::OnCancelCommand() {
  m_bCancelled = true;
  EndDialog(IDCANCEL);
}
