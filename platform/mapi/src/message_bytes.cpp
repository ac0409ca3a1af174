/*
 * Reads the start of a file into a string with pread, which leaves the descriptor's offset alone,
 * growing the buffer until the end or the limit is reached.
 */
#include "message_bytes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace mapi {

int ReadMessageBytes(int fd, std::size_t sizeHint, std::size_t most, std::string* bytes) {
  bytes->clear();
  if (most == 0) return 0;
  // Taking the minimum before adding one keeps a huge hint from overflowing. With a hint of 1000
  // and a limit of 4096 the buffer is 1001 bytes; if the file grew, it becomes 2002, 4004, then
  // 4096.
  bytes->resize(std::min(sizeHint, most - 1) + 1);
  std::size_t length = 0;
  for (;;) {
    const ssize_t got =
        ::pread(fd, bytes->data() + length, bytes->size() - length, static_cast<off_t>(length));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      bytes->clear();
      return error;
    }
    length += static_cast<std::size_t>(got);
    // A regular file's read comes back short only at its end.
    if (got == 0 || length < bytes->size() || length == most) break;
    bytes->resize(std::min(bytes->size() * 2, most));
  }
  bytes->resize(length);
  return 0;
}

int ReadMessageBytes(int fd, std::size_t most, std::string* bytes) {
  struct stat info {};
  const std::size_t size =
      ::fstat(fd, &info) == 0 && info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0;
  return ReadMessageBytes(fd, size, most, bytes);
}

}  // namespace mapi
