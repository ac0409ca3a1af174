// The windowing toolkit: every call and class the add-in and the mail client use.
#ifndef PLATFORM_TOOLKIT_H
#define PLATFORM_TOOLKIT_H

#include "platform/controls.h"
#include "platform/cursor.h"
#include "platform/dialog.h"
#include "platform/dialog_template.h"
#include "platform/message_box.h"
#include "platform/message_queue.h"
#include "platform/progress_ctrl.h"
#include "platform/property_sheet.h"
#include "platform/user_input.h"
#include "platform/window_backend.h"
#include "platform/window.h"
#include "platform/wnd.h"

#endif  // PLATFORM_TOOLKIT_H
