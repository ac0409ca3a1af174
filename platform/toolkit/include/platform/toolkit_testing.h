// For tests of the toolkit and of its users: see every message box, and give the console a
// terminal of the test's choosing.
#ifndef PLATFORM_TOOLKIT_TESTING_H
#define PLATFORM_TOOLKIT_TESTING_H

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "platform/message_box.h"
#include "platform/types.h"
#include "platform/window.h"

// Receives every MessageBox call in place of the screen or console, and returns the button
// chosen. The text is "" for null; the caption "Error" for null. An empty function removes
// the handler.
using MessageBoxHandler =
    std::function<int(HWND owner, const std::string& text, const std::string& caption, UINT type)>;
PLATFORM_API void SetMessageBoxHandlerForTesting(MessageBoxHandler handler);

// Runs `hook` each time a modal dialog (DoModal, a property sheet, a message box's own window
// excepted) is shown and its loop is about to wait for input, with the dialog's handle; the
// hook acts as the user would (user_input.h) or looks at the windows. An empty function
// removes the hook.
using DialogShownHook = std::function<void(HWND dialog)>;
PLATFORM_API void SetDialogShownHookForTesting(DialogShownHook hook);

// Writes a picture of the dialog as it is shown on the desktop (with its controls and, for a
// property sheet, the selected page) to the PNG file `path`; `dialog` null pictures the message
// box shown now. FALSE on the console, or when the window is not shown or the file cannot be
// written.
PLATFORM_API BOOL SaveWindowImageForTesting(HWND dialog, const std::string& path);

// Makes the console read keys and answers from `input` and write to `output` in place of
// standard input and standard error; whether each is a terminal is asked of the descriptor.
// The descriptors stay the caller's. Call while no console dialog is shown.
PLATFORM_API void SetConsoleForTesting(int input, int output);
// Standard input and standard error again.
PLATFORM_API void ResetConsoleForTesting();

// A console with no terminal: input at its end (/dev/null), or the text `input` through a pipe
// that ends after it; output collected in a temporary file.
class ScopedConsoleCapture {
 public:
  ScopedConsoleCapture()
      : input_(::open("/dev/null", O_RDONLY | O_CLOEXEC)), output_(std::tmpfile()) {
    SetConsoleForTesting(input_, ::fileno(output_));
  }
  explicit ScopedConsoleCapture(const std::string& input) : output_(std::tmpfile()) {
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC) == 0) {
      // A pipe holds 64 KiB, far more than a test types.
      [[maybe_unused]] const ssize_t written = ::write(ends[1], input.data(), input.size());
      ::close(ends[1]);
      input_ = ends[0];
    }
    SetConsoleForTesting(input_, ::fileno(output_));
  }
  ~ScopedConsoleCapture() {
    ResetConsoleForTesting();
    ::close(input_);
    std::fclose(output_);
  }
  ScopedConsoleCapture(const ScopedConsoleCapture&) = delete;
  ScopedConsoleCapture& operator=(const ScopedConsoleCapture&) = delete;

  // Everything written to the console so far.
  std::string Output() const {
    std::string text;
    char buffer[4096];
    ssize_t count = 0;
    while ((count = ::pread(::fileno(output_), buffer, sizeof buffer,
                            static_cast<off_t>(text.size()))) > 0) {
      text.append(buffer, static_cast<std::size_t>(count));
    }
    return text;
  }

 private:
  int input_ = -1;
  std::FILE* output_;
};

#endif  // PLATFORM_TOOLKIT_TESTING_H
