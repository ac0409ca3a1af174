// The procedures of the controls a dialog template makes.
#ifndef PLATFORM_TOOLKIT_CONTROLS_H
#define PLATFORM_TOOLKIT_CONTROLS_H

#include "platform/dialog_template.h"
#include "window_table.h"

namespace toolkit {

// A new procedure, with state of its own, for a control of `kind`: a push button answers
// BM_CLICK, a progress bar the PBM_* messages (progress_ctrl.h), edit fields, list boxes,
// drop-down lists, trees and tab controls their messages (controls.h); every control keeps
// its text in the window model.
WindowProcedure MakeControlProcedure(ControlKind kind);

// The tab row's height of a tab control, in dialog units: TCM_ADJUSTRECT takes it off the
// top of the control, and kTabMargin off the other three sides.
inline constexpr int kTabRowHeight = 14;
inline constexpr int kTabMargin = 2;

}  // namespace toolkit

#endif  // PLATFORM_TOOLKIT_CONTROLS_H
