/*
 * Drives a progress bar by sending synchronous messages to m_hWnd; no range, position or step is
 * cached here, so the control alone holds the state.
 */
#include "platform/progress_ctrl.h"

void CProgressCtrl::SetRange32(int lower, int upper) {
  ::SendMessage(m_hWnd, PBM_SETRANGE32, static_cast<WPARAM>(lower), static_cast<LPARAM>(upper));
}

void CProgressCtrl::GetRange(int& lower, int& upper) const {
  // TRUE asks for the lower limit, FALSE for the upper.
  lower = static_cast<int>(::SendMessage(m_hWnd, PBM_GETRANGE, TRUE, 0));
  upper = static_cast<int>(::SendMessage(m_hWnd, PBM_GETRANGE, FALSE, 0));
}

int CProgressCtrl::SetPos(int position) {
  return static_cast<int>(::SendMessage(m_hWnd, PBM_SETPOS, static_cast<WPARAM>(position), 0));
}

int CProgressCtrl::OffsetPos(int delta) {
  // A negative delta such as -5 wraps in the unsigned WPARAM, and the receiver must cast it back
  // to int.
  return static_cast<int>(::SendMessage(m_hWnd, PBM_DELTAPOS, static_cast<WPARAM>(delta), 0));
}

int CProgressCtrl::StepIt() { return static_cast<int>(::SendMessage(m_hWnd, PBM_STEPIT, 0, 0)); }

int CProgressCtrl::GetPos() const {
  return static_cast<int>(::SendMessage(m_hWnd, PBM_GETPOS, 0, 0));
}

int CProgressCtrl::SetStep(int step) {
  return static_cast<int>(::SendMessage(m_hWnd, PBM_SETSTEP, static_cast<WPARAM>(step), 0));
}
