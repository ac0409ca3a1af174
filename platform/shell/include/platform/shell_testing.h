// For tests of the shell and of its users: watch the debugger output.
#ifndef PLATFORM_SHELL_TESTING_H
#define PLATFORM_SHELL_TESTING_H

#include <functional>
#include <string>
#include <string_view>

#include "platform/types.h"

// Receives each text given to OutputDebugString, exactly as given, whether or not
// CORVANE_DEBUG is set: it plays an attached debugger. Standard error still gets the text by
// the usual rule. An empty function removes the listener.
using DebugOutputListener = std::function<void(std::string_view text)>;
PLATFORM_API void SetDebugOutputListenerForTesting(DebugOutputListener listener);

// Collects the debugger output from construction until destruction.
class ScopedDebugOutputCapture {
 public:
  ScopedDebugOutputCapture() {
    SetDebugOutputListenerForTesting([this](std::string_view text) { text_ += text; });
  }
  ~ScopedDebugOutputCapture() { SetDebugOutputListenerForTesting(nullptr); }
  ScopedDebugOutputCapture(const ScopedDebugOutputCapture&) = delete;
  ScopedDebugOutputCapture& operator=(const ScopedDebugOutputCapture&) = delete;

  // Everything written so far, concatenated.
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

#endif  // PLATFORM_SHELL_TESTING_H
