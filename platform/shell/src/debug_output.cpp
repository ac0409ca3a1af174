// Debugger output: standard error when CORVANE_DEBUG asks for it.
#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/shell.h"
#include "platform/shell_testing.h"
#include "standard_error.h"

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
  // A variable that is set but empty counts as not asking.
  const char* value = std::getenv("CORVANE_DEBUG");
  return value != nullptr && *value != '\0';
}

}  // namespace

void OutputDebugString(LPCSTR text) {
  if (text == nullptr) return;
  // The listener is copied under the lock and called after its release, so that it may replace
  // itself without deadlocking on the mutex.
  DebugOutputListener listener;
  {
    const std::lock_guard lock(ListenerMutex());
    listener = Listener();
  }
  if (listener) listener(text);
  if (!DebuggingAsked()) return;
  std::string line(text);
  // Ends the text with exactly one added line break if it has none: "a" becomes "a\n", "a\n"
  // stays, and an empty text becomes "\n".
  if (line.empty() || line.back() != '\n') line += '\n';
  WriteToStandardError(line);
}

void SetDebugOutputListenerForTesting(DebugOutputListener listener) {
  const std::lock_guard lock(ListenerMutex());
  Listener() = std::move(listener);
}
