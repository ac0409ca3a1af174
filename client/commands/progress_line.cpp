/*
 * Redraws one terminal line by returning to its start and erasing it, with shown_ telling whether
 * there is a line to erase.
 */
#include "progress_line.h"
#include "platform/terminal_text.h"

#include <unistd.h>

#include <iostream>

ProgressLine::ProgressLine() : terminal_(::isatty(STDERR_FILENO) == 1) {}

ProgressLine::~ProgressLine() { Clear(); }

void ProgressLine::Show(const std::string& text) {
  if (!terminal_) return;
  const auto now = std::chrono::steady_clock::now();
  // A text skipped here is not drawn later.
  if (shown_ && now - last_ < std::chrono::milliseconds(100)) return;
  last_ = now;
  shown_ = true;
  std::cerr << "\r\033[K" << TerminalText(text) << std::flush;
}

void ProgressLine::Clear() {
  if (!shown_) return;
  shown_ = false;
  std::cerr << "\r\033[K" << std::flush;
}
