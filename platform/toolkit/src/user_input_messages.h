// The private messages that carry the user's actions (user_input.h) through the queue.
//
// Each User* call posts one of these to the window acted on; DispatchMessage hands it to
// HandleUserInput, which checks that the window (and every window it sits in) still takes
// input and then changes the control as the user would, with its notifications.
#ifndef PLATFORM_TOOLKIT_USER_INPUT_MESSAGES_H
#define PLATFORM_TOOLKIT_USER_INPUT_MESSAGES_H

#include "platform/message_queue.h"
#include "platform/window.h"

namespace toolkit {

// Far above WM_APP's range, so that no program's own message is taken for one.
inline constexpr UINT kUserInputFirst = 0xBF00;
inline constexpr UINT kUserClick = kUserInputFirst + 0;
inline constexpr UINT kUserEditText = kUserInputFirst + 1;  // lParam: key of the pending text
inline constexpr UINT kUserSelectEntry = kUserInputFirst + 2;
inline constexpr UINT kUserExpandItem = kUserInputFirst + 3;
inline constexpr UINT kUserSelectItem = kUserInputFirst + 4;
inline constexpr UINT kUserSelectTab = kUserInputFirst + 5;
inline constexpr UINT kUserClose = kUserInputFirst + 6;
inline constexpr UINT kUserFocus = kUserInputFirst + 7;
inline constexpr UINT kUserInputLast = kUserFocus;

// A tree's selection with the way it came (TVC_*): wParam the action, lParam the item.
// Answered by trees only; TVM_SELECTITEM is this with TVC_UNKNOWN.
inline constexpr UINT kTreeSelectBy = kUserInputFirst + 0x40;

inline bool IsUserInputMessage(UINT message) {
  return message >= kUserInputFirst && message <= kUserInputLast;
}

// Acts on a dispatched user-input message; returns what DispatchMessage returns.
LRESULT HandleUserInput(const MSG& message);

// Whether the window and every window it sits in are enabled.
PLATFORM_API bool TakesInput(HWND window);

}  // namespace toolkit

#endif  // PLATFORM_TOOLKIT_USER_INPUT_MESSAGES_H
