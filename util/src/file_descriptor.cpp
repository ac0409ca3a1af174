#include "util/file_descriptor.h"

#include <unistd.h>

#include <cerrno>

namespace util {

void FileDescriptor::Reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

int FileDescriptor::Close() {
  if (fd_ < 0) return 0;
  // Linux releases the descriptor even when close fails, EINTR included: never close twice.
  return ::close(std::exchange(fd_, -1)) == 0 ? 0 : errno;
}

}  // namespace util
