// For tests of what is written to standard error.
#ifndef PLATFORM_SHELL_TESTS_STANDARD_ERROR_CAPTURE_H
#define PLATFORM_SHELL_TESTS_STANDARD_ERROR_CAPTURE_H

#include <unistd.h>

#include <cstdio>
#include <string>

#include "testing/temp_dir.h"

// Sends file descriptor 2 into a file while it lives.
class StandardErrorCapture {
 public:
  explicit StandardErrorCapture(const TempDir& dir) : file_(dir.File("stderr.txt")) {
    // Text still buffered belongs to the real standard error and must leave before the switch.
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    std::FILE* target = std::fopen(file_.c_str(), "wb");
    ::dup2(::fileno(target), STDERR_FILENO);
    // Descriptor 2 keeps the file open by itself after this close.
    std::fclose(target);
  }
  ~StandardErrorCapture() { Restore(); }
  StandardErrorCapture(const StandardErrorCapture&) = delete;
  StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

  std::string Finish() {
    // Ends the capture for good: later output goes to the real standard error.
    Restore();
    return ReadTextFile(file_);
  }

 private:
  void Restore() {
    // Makes a second call harmless, as when the destructor runs after Finish.
    if (saved_ < 0) return;
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
  }

  std::string file_;
  int saved_ = -1;
};

#endif  // PLATFORM_SHELL_TESTS_STANDARD_ERROR_CAPTURE_H
