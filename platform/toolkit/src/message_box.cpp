/*
 * Shows a message box through the current back end, unless a test has set a handler that answers
 * in its place.
 */
#include "platform/message_box.h"

#include <mutex>
#include <string>

#include "backend.h"
#include "platform/toolkit_testing.h"

namespace {

std::mutex handler_mutex;
MessageBoxHandler handler;

}  // namespace

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  const std::string boxText = text != nullptr ? text : "";
  const std::string boxCaption = caption != nullptr ? caption : "Error";
  // Copied under the lock and called outside it, so a handler may open another box or replace
  // itself without a deadlock.
  MessageBoxHandler testing;
  {
    const std::lock_guard lock(handler_mutex);
    testing = handler;
  }
  if (testing) return testing(owner, boxText, boxCaption, type);
  return toolkit::CurrentBackend().ShowMessageBox(owner, boxText, boxCaption, type);
}

void SetMessageBoxHandlerForTesting(MessageBoxHandler newHandler) {
  const std::lock_guard lock(handler_mutex);
  handler = std::move(newHandler);
}
