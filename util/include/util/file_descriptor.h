// FileDescriptor: owns one open file descriptor and closes it on every way out.
#ifndef UTIL_FILE_DESCRIPTOR_H
#define UTIL_FILE_DESCRIPTOR_H

#include <utility>

namespace util {

class FileDescriptor {
 public:
  FileDescriptor() = default;
  // Takes `fd` over; a negative one holds nothing.
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    Reset(std::exchange(other.fd_, -1));
    return *this;
  }
  ~FileDescriptor() { Reset(); }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int Get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

  // Closes what is held (its close error unseen) and takes `fd` over.
  void Reset(int fd = -1);
  // Gives the descriptor up without closing it.
  int Release() { return std::exchange(fd_, -1); }
  // Closes now: 0, or the errno value of the close, which is the last chance for a write to
  // a file to report its failure. Holds nothing afterwards either way.
  int Close();

 private:
  int fd_ = -1;
};

}  // namespace util

#endif  // UTIL_FILE_DESCRIPTOR_H
