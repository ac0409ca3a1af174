/*
 * Replaces a small file as a whole under a lock that other processes can see. RewriteLockedFile
 * gets the lock file from TakeLock, passes what ReadWholeFile found to the caller's edit, fills
 * the lock file through WriteAll and renames it over the original. The lock file is both the mutex
 * and the temporary copy, so once it is taken, every way out has to rename or unlink it.
 */
#include "maildir_locked_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace mapi {
namespace {

// Dovecot takes over a lock of its subscriptions file after 30 seconds without change.
constexpr std::chrono::seconds kStaleLockAge{30};
constexpr std::chrono::milliseconds kLockWait{2000};
constexpr std::chrono::milliseconds kLockPoll{10};

bool IsStale(const std::string& lockPath) {
  struct stat info;
  if (::stat(lockPath.c_str(), &info) != 0) return false;
  // File times are wall-clock times, so the age needs system_clock; the deadline in TakeLock uses
  // steady_clock, which a clock change does not move.
  const auto age = std::chrono::system_clock::now() -
                   std::chrono::system_clock::from_time_t(info.st_mtim.tv_sec);
  return age > kStaleLockAge;
}

// The lock file, open for writing, or -errno.
int TakeLock(const std::string& lockPath, mode_t mode) {
  const auto deadline = std::chrono::steady_clock::now() + kLockWait;
  while (true) {
    const int fd =
        ::open(lockPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd >= 0) return fd;
    if (errno != EEXIST) return -errno;
    if (IsStale(lockPath)) {
      ::unlink(lockPath.c_str());
      // Removing the old lock does not hand it over: the next O_EXCL open decides who gets it.
      continue;
    }
    if (std::chrono::steady_clock::now() >= deadline) return -EAGAIN;
    std::this_thread::sleep_for(kLockPoll);
  }
}

int WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(written);
  }
  return 0;
}

}  // namespace

std::optional<std::string> ReadWholeFile(const std::string& path, int* error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    if (error != nullptr) *error = errno;
    return std::nullopt;
  }
  std::string text;
  char buffer[8192];
  while (true) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      if (error != nullptr) *error = errno;
      ::close(fd);
      return std::nullopt;
    }
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  if (error != nullptr) *error = 0;
  return text;
}

int RewriteLockedFile(const std::string& path, const FileEdit& edit) {
  struct stat existing;
  const mode_t mode = ::stat(path.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : 0600;
  const std::string lockPath = path + ".lock";
  const int lock = TakeLock(lockPath, mode);
  if (lock < 0) return -lock;

  int error = 0;
  std::optional<std::string> current = ReadWholeFile(path, &error);
  // A missing file is no failure: the edit gets nothing and may supply the first content.
  if (!current && error == ENOENT) error = 0;
  std::optional<std::string> replacement;
  if (error == 0) replacement = edit(current);
  if (error == 0 && replacement) {
    error = WriteAll(lock, *replacement);
    // The umask may have taken bits from the mode given to open: 0664 under umask 022 would stay
    // 0644 without this.
    if (error == 0 && ::fchmod(lock, mode) != 0) error = errno;
    if (error == 0 && ::fsync(lock) != 0) error = errno;
  }
  if (::close(lock) != 0 && error == 0 && replacement) error = errno;
  if (error != 0 || !replacement) {
    ::unlink(lockPath.c_str());
    return error;
  }
  // The rename publishes the content and releases the lock in one step, since the lock's name is
  // gone afterwards.
  if (::rename(lockPath.c_str(), path.c_str()) != 0) {
    error = errno;
    ::unlink(lockPath.c_str());
  }
  return error;
}

}  // namespace mapi
