#include "progress_line.h"
#include "platform/terminal_text.h"

#include <unistd.h>

#include <iostream>
#include <mutex>

namespace {

// Standard error has one line to draw on: the progress line shown there, if any. Lines of other
// output may be written from any thread.
std::mutex shownMutex;
ProgressLine* shownLine = nullptr;

}  // namespace

ProgressLine::ProgressLine(std::chrono::milliseconds delay)
    : terminal_(::isatty(STDERR_FILENO) == 1),
      visibleFrom_(std::chrono::steady_clock::now() + delay) {}

ProgressLine::~ProgressLine() { Clear(); }

void ProgressLine::Show(const std::string& text) {
  if (!terminal_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now < visibleFrom_) return;
  const std::lock_guard lock(shownMutex);
  if (shown_ && now - last_ < std::chrono::milliseconds(100)) return;
  last_ = now;
  shown_ = true;
  shownLine = this;
  std::cerr << "\r\033[K" << TerminalText(text) << std::flush;
}

void ProgressLine::Clear() {
  const std::lock_guard lock(shownMutex);
  ClearLocked();
}

void ProgressLine::ClearLocked() {
  if (!shown_) return;
  shown_ = false;
  if (shownLine == this) shownLine = nullptr;
  std::cerr << "\r\033[K" << std::flush;
}

void ProgressLine::ClearShown() {
  const std::lock_guard lock(shownMutex);
  if (shownLine != nullptr) shownLine->ClearLocked();
}
