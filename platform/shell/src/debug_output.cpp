// Debugger output: standard error when CORVANE_DEBUG asks for it.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/shell.h"
#include "platform/shell_testing.h"

namespace {

std::mutex& ListenerMutex() {
  static std::mutex mutex;
  return mutex;
}

DebugOutputListener& Listener() {
  static DebugOutputListener listener;
  return listener;
}

bool DebuggingAsked() {
  const char* value = std::getenv("CORVANE_DEBUG");
  return value != nullptr && *value != '\0';
}

// One write(2), so that lines of several threads or processes do not interleave.
void WriteToStandardError(const std::string& line) {
  std::size_t written = 0;
  while (written < line.size()) {
    const ssize_t result = ::write(STDERR_FILENO, line.data() + written, line.size() - written);
    if (result < 0 && errno == EINTR) continue;
    if (result <= 0) return;
    written += static_cast<std::size_t>(result);
  }
}

}  // namespace

void OutputDebugString(LPCSTR text) {
  if (text == nullptr) return;
  DebugOutputListener listener;
  {
    const std::lock_guard lock(ListenerMutex());
    listener = Listener();
  }
  if (listener) listener(text);
  if (!DebuggingAsked()) return;
  std::string line(text);
  if (line.empty() || line.back() != '\n') line += '\n';
  WriteToStandardError(line);
}

void SetDebugOutputListenerForTesting(DebugOutputListener listener) {
  const std::lock_guard lock(ListenerMutex());
  Listener() = std::move(listener);
}
