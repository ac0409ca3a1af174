// One live line on standard error for a long command ("evaluate: reading Mailbox/Spam 120"),
// redrawn in place at most ten times a second, and only when standard error is a terminal.
// A line of other output clears it first (ClearShown), so that it never ends up inside one.
#ifndef CLIENT_COMMANDS_PROGRESS_LINE_H
#define CLIENT_COMMANDS_PROGRESS_LINE_H

#include <chrono>
#include <string>

class ProgressLine {
 public:
  // Shows nothing until `delay` has passed since construction, so that a short run stays
  // quiet.
  explicit ProgressLine(std::chrono::milliseconds delay = {});
  // Clears the line.
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Whether the line is drawn at all: standard error is a terminal.
  bool OnTerminal() const { return terminal_; }
  // Shows `text` unless the line was drawn less than a tenth of a second ago.
  void Show(const std::string& text);
  // Removes the line, so that other output starts on a clean line.
  void Clear();

  // Clears whichever line is shown, if one is; it comes back at its next Show. For the writers
  // of other lines on standard error.
  static void ClearShown();

 private:
  void ClearLocked();

  const bool terminal_;
  const std::chrono::steady_clock::time_point visibleFrom_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point last_{};
};

#endif  // CLIENT_COMMANDS_PROGRESS_LINE_H
