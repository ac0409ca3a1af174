// Debugger output: the listener sees every text; standard error only when CORVANE_DEBUG asks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/shell.h"
#include "platform/shell_testing.h"
#include "scoped_environment.h"
#include "standard_error_capture.h"
#include "testing/temp_dir.h"

namespace {

// A null setting removes the variable, which differs from setting it to "". Returns what one
// OutputDebugString call wrote to standard error.
std::string WrittenToStandardError(const char* debugSetting, const char* text) {
  ScopedEnvironment environment;
  if (debugSetting != nullptr) {
    environment.Set("CORVANE_DEBUG", debugSetting);
  } else {
    environment.Unset("CORVANE_DEBUG");
  }
  TempDir dir;
  StandardErrorCapture capture(dir);
  OutputDebugString(text);
  // Finish puts the real standard error back before the text is compared, so a failure message
  // does not end up in the captured file.
  return capture.Finish();
}

TEST(DebugOutputTest, GoesToStandardErrorOnlyWhenDebuggingIsAsked) {
  struct Case {
    const char* setting;
    const char* text;
    std::string expected;
  };
  // An empty text still produces a line break, while a null text produces nothing at all.
  const Case cases[] = {
      {nullptr, "OnStartupComplete\n", ""},
      {"", "OnStartupComplete\n", ""},
      {"1", "OnStartupComplete\n", "OnStartupComplete\n"},
      {"yes", "no line break", "no line break\n"},
      {"1", "", "\n"},
      {"1", nullptr, ""},
  };
  // The placeholders in the message are needed because streaming a null char pointer is undefined.
  for (const Case& c : cases) {
    EXPECT_EQ(WrittenToStandardError(c.setting, c.text), c.expected)
        << "CORVANE_DEBUG=" << (c.setting ? c.setting : "(unset)") << " text "
        << (c.text ? c.text : "(null)");
  }
}

TEST(DebugOutputTest, TheListenerSeesEveryTextAsGivenEvenWithoutDebugging) {
  ScopedEnvironment environment;
  environment.Unset("CORVANE_DEBUG");
  ScopedDebugOutputCapture capture;
  OutputDebugString("OnAddInsUpdate\n");
  OutputDebugString("OnBeginShutdown");
  // Null must be dropped before the listener is called, as a string_view cannot be built from it.
  OutputDebugString(nullptr);
  // The second text arrives without a line break: the one added for standard error is not shown to
  // the listener.
  EXPECT_EQ(capture.text(), "OnAddInsUpdate\nOnBeginShutdown");
}

TEST(DebugOutputTest, RemovedListenerHearsNothingMore) {
  std::string heard;
  SetDebugOutputListenerForTesting([&heard](std::string_view text) { heard += text; });
  OutputDebugString("one");
  // The listener refers to the local string, so it has to be removed before the test returns.
  SetDebugOutputListenerForTesting(nullptr);
  OutputDebugString("two");
  EXPECT_EQ(heard, "one");
}

}  // namespace
