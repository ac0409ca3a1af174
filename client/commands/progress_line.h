// One live line on standard error for a long command ("evaluate: reading Mailbox/Spam 120"),
// redrawn in place at most ten times a second, and only when standard error is a terminal.
#ifndef CLIENT_COMMANDS_PROGRESS_LINE_H
#define CLIENT_COMMANDS_PROGRESS_LINE_H

#include <chrono>
#include <string>

class ProgressLine {
 public:
  ProgressLine();
  // Clears the line.
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Shows `text` unless the line was drawn less than a tenth of a second ago.
  void Show(const std::string& text);
  // Removes the line, so that other output starts on a clean line.
  void Clear();

 private:
  const bool terminal_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point last_{};
};

#endif  // CLIENT_COMMANDS_PROGRESS_LINE_H
