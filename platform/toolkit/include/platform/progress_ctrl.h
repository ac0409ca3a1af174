// Progress bars: the control's messages and CProgressCtrl.
//
// A bar has a range (0..100 at first), a position within it (0) and a step (10). Setting the
// position or the range keeps the position within the range; stepping past the upper end
// starts the bar over from the lower end.
#ifndef PLATFORM_PROGRESS_CTRL_H
#define PLATFORM_PROGRESS_CTRL_H

#include "platform/types.h"
#include "platform/window.h"
#include "platform/wnd.h"

// Messages of a progress bar. Those that change something return the value before.
inline constexpr UINT PBM_SETPOS = 0x0402;    // wParam: position
inline constexpr UINT PBM_DELTAPOS = 0x0403;  // wParam: amount added to the position
inline constexpr UINT PBM_SETSTEP = 0x0404;   // wParam: step
inline constexpr UINT PBM_STEPIT = 0x0405;
inline constexpr UINT PBM_SETRANGE32 = 0x0406;  // wParam: lower end, lParam: upper end
inline constexpr UINT PBM_GETRANGE = 0x0407;    // wParam nonzero: lower end, zero: upper end
inline constexpr UINT PBM_GETPOS = 0x0408;

class PLATFORM_API CProgressCtrl : public CWnd {
 public:
  void SetRange32(int lower, int upper);
  void GetRange(int& lower, int& upper) const;
  // These return the position before.
  int SetPos(int position);
  int OffsetPos(int delta);
  int StepIt();
  int GetPos() const;
  // Returns the step before.
  int SetStep(int step);
};

#endif  // PLATFORM_PROGRESS_CTRL_H
