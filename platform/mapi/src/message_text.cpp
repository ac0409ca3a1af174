#include "message_text.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

namespace mapi {

MessageText ReadMessageText(const std::string& bytes, std::size_t limit) {
  MessageText text;
  // The readers take a file; an anonymous one in memory spares a second parser for strings.
  const int fd = ::memfd_create("corvane-message", MFD_CLOEXEC);
  if (fd < 0) {
    text.mime.error = errno;
    return text;
  }
  for (std::size_t written = 0; written < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      text.mime.error = n < 0 ? errno : EIO;
      ::close(fd);
      return text;
    }
    written += static_cast<std::size_t>(n);
  }
  text.headers = ReadHeaderBlock(fd, limit);
  text.mime = ReadMimeText(fd, limit);
  ::close(fd);
  return text;
}

}  // namespace mapi
