#include "controls.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "platform/dialog.h"
#include "platform/progress_ctrl.h"

namespace toolkit {
namespace {

LRESULT PushButtonProcedure(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != BM_CLICK) return DefWindowProc(button, message, wParam, lParam);
  if (IsWindowEnabled(button)) {
    SendMessage(GetParent(button), WM_COMMAND,
                MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(button)), BN_CLICKED),
                reinterpret_cast<LPARAM>(button));
  }
  return 0;
}

class ProgressBar {
 public:
  LRESULT Handle(HWND bar, UINT message, WPARAM wParam, LPARAM lParam) {
    const int previous = position_;
    switch (message) {
      case PBM_SETPOS:
        Move(bar, static_cast<int>(wParam));
        return previous;
      case PBM_DELTAPOS:
        Move(bar, static_cast<std::int64_t>(position_) + static_cast<int>(wParam));
        return previous;
      case PBM_SETSTEP: {
        const int step = step_;
        step_ = static_cast<int>(wParam);
        return step;
      }
      case PBM_STEPIT: {
        std::int64_t next = static_cast<std::int64_t>(position_) + step_;
        if (next > High()) next = Low();
        if (next < Low()) next = High();
        Move(bar, next);
        return previous;
      }
      case PBM_SETRANGE32: {
        const LRESULT range = (static_cast<LRESULT>(upper_ & 0xFFFF) << 16) | (lower_ & 0xFFFF);
        lower_ = static_cast<int>(wParam);
        upper_ = static_cast<int>(lParam);
        NotifyChanged(bar, Change::kValue);
        Move(bar, position_);
        return range;
      }
      case PBM_GETRANGE:
        return wParam != 0 ? lower_ : upper_;
      case PBM_GETPOS:
        return position_;
      default:
        return DefWindowProc(bar, message, wParam, lParam);
    }
  }

 private:
  int Low() const { return std::min(lower_, upper_); }
  int High() const { return std::max(lower_, upper_); }

  // Sets the position, kept within the range.
  void Move(HWND bar, std::int64_t position) {
    const int kept = static_cast<int>(std::clamp<std::int64_t>(position, Low(), High()));
    if (kept == position_) return;
    position_ = kept;
    NotifyChanged(bar, Change::kValue);
  }

  int lower_ = 0;
  int upper_ = 100;
  int position_ = 0;
  int step_ = 10;
};

}  // namespace

WindowProcedure MakeControlProcedure(ControlKind kind) {
  switch (kind) {
    case ControlKind::kPushButton:
      return PushButtonProcedure;
    case ControlKind::kProgressBar:
      return [bar = std::make_shared<ProgressBar>()](HWND window, UINT message, WPARAM wParam,
                                                      LPARAM lParam) {
        return bar->Handle(window, message, wParam, lParam);
      };
    default:
      return DefWindowProc;
  }
}

}  // namespace toolkit
