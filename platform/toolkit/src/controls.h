// The procedures of the controls a dialog template makes.
#ifndef PLATFORM_TOOLKIT_CONTROLS_H
#define PLATFORM_TOOLKIT_CONTROLS_H

#include "platform/dialog_template.h"
#include "window_table.h"

namespace toolkit {

// A new procedure, with state of its own, for a control of `kind`: a push button answers
// BM_CLICK, a progress bar the PBM_* messages (progress_ctrl.h); every control keeps its text
// in the window model.
WindowProcedure MakeControlProcedure(ControlKind kind);

}  // namespace toolkit

#endif  // PLATFORM_TOOLKIT_CONTROLS_H
