/*
 * Repeats write(2) until the whole line is out, resuming after a partial write or a signal and
 * giving up on any other failure.
 */
#include "standard_error.h"

#include <unistd.h>

#include <cerrno>

void WriteToStandardError(const std::string& line) {
  std::size_t written = 0;
  while (written < line.size()) {
    const ssize_t result = ::write(STDERR_FILENO, line.data() + written, line.size() - written);
    if (result < 0 && errno == EINTR) continue;
    if (result <= 0) return;
    written += static_cast<std::size_t>(result);
  }
}
