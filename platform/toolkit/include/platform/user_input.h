// The user's actions on windows, as a back end (or a test) hands them to the window model.
//
// Every call posts a message to the thread's queue, so the user's actions arrive through the
// message loop exactly as a desktop's input does: a modal loop dispatches them, a progress
// dialog's pump sees them, and the dialog's keyboard handling (IsDialogMessage) acts on keys.
// When the message is dispatched the control changes as the user would have changed it and
// notifies its dialog (controls.h); an action on a disabled window, or on a read-only edit
// field's text, does nothing. Calls on a handle that names no window return FALSE.
#ifndef PLATFORM_USER_INPUT_H
#define PLATFORM_USER_INPUT_H

#include <string>

#include "platform/controls.h"
#include "platform/types.h"
#include "platform/window.h"

// A click on a push button.
PLATFORM_API BOOL UserClick(HWND button);
// The user's new text of an edit field (typed, pasted or deleted): EN_CHANGE follows.
PLATFORM_API BOOL UserEditText(HWND edit, const std::string& text);
// The user selects entry `index` of a list box (LBN_SELCHANGE) or a drop-down list
// (CBN_SELCHANGE, CBN_SELENDOK).
PLATFORM_API BOOL UserSelectEntry(HWND list, int index);
// The user opens (`expand`) or closes a tree item with its button: TVN_ITEMEXPANDING first,
// which may stop it, then TVN_ITEMEXPANDED.
PLATFORM_API BOOL UserExpandItem(HWND tree, HTREEITEM item, bool expand);
// The user selects a tree item (TVC_BYMOUSE): TVN_SELCHANGING, then TVN_SELCHANGED.
PLATFORM_API BOOL UserSelectItem(HWND tree, HTREEITEM item);
// The user selects tab `index`: TCN_SELCHANGING (which may keep the old tab), then
// TCN_SELCHANGE.
PLATFORM_API BOOL UserSelectTab(HWND tab, int index);
// A key pressed in `window` (a control or a dialog): WM_KEYDOWN with the virtual key; a key that
// types a character is followed by its WM_CHAR (TranslateMessage).
PLATFORM_API BOOL UserKey(HWND window, WPARAM virtualKey);
// The caption's close box: WM_CLOSE to the dialog.
PLATFORM_API BOOL UserClose(HWND dialog);
// The focus moved to `window` by a click or the Tab key.
PLATFORM_API BOOL UserFocus(HWND window);

#endif  // PLATFORM_USER_INPUT_H
