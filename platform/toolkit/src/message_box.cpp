/*
 * Shows a message box by offering it to a testing handler, then to a console filter, and last to
 * the back end. The first two are shared by all threads and guarded by one mutex. Null text
 * becomes empty, and a null caption becomes "Error".
 */
#include "platform/message_box.h"

#include <mutex>
#include <string>

#include "backend.h"
#include "platform/toolkit_testing.h"
#include "platform/window_backend.h"

namespace {

std::mutex handler_mutex;
MessageBoxHandler handler;
ConsoleMessageBoxFilter consoleFilter;  // guarded by handler_mutex too

}  // namespace

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  const std::string boxText = text != nullptr ? text : "";
  const std::string boxCaption = caption != nullptr ? caption : "Error";
  MessageBoxHandler testing;
  {
    // Copied under the lock but called outside it, so a handler may itself show a box.
    const std::lock_guard lock(handler_mutex);
    testing = handler;
  }
  if (testing) return testing(owner, boxText, boxCaption, type);
  // Only plain OK boxes may be filtered away, since IDOK is their one possible answer.
  if ((type & 0x0F) == MB_OK && CurrentWindowBackend() == WindowBackend::kConsole) {
    ConsoleMessageBoxFilter filter;
    {
      const std::lock_guard lock(handler_mutex);
      filter = consoleFilter;
    }
    if (filter && !filter(boxCaption, boxText, type)) return IDOK;
  }
  return toolkit::CurrentBackend().ShowMessageBox(owner, boxText, boxCaption, type);
}

ConsoleMessageBoxFilter SetConsoleMessageBoxFilter(ConsoleMessageBoxFilter filter) {
  const std::lock_guard lock(handler_mutex);
  std::swap(consoleFilter, filter);
  return filter;
}

void SetMessageBoxHandlerForTesting(MessageBoxHandler newHandler) {
  const std::lock_guard lock(handler_mutex);
  handler = std::move(newHandler);
}
