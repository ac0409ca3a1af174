#include "maildir_locked_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <utility>

#include "util/file_io.h"
#include "util/pending_file.h"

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

// Takes the lock file `lockPath`: makes it, mode `mode`, as the file that will hold the new
// content.
int TakeLock(const std::string& lockPath, mode_t mode, util::PendingFile* lock) {
  const auto deadline = std::chrono::steady_clock::now() + kLockWait;
  while (true) {
    util::FileDescriptor file;
    const int error =
        util::OpenFile(lockPath, O_WRONLY | O_CREAT | O_EXCL, util::Links::kRefuse, &file, mode);
    if (error == 0) {
      *lock = util::PendingFile(std::move(file), lockPath);
      return 0;
    }
    if (error != EEXIST) return error;
    if (IsStale(lockPath)) {
      ::unlink(lockPath.c_str());
      continue;
    }
    if (std::chrono::steady_clock::now() >= deadline) return EAGAIN;
    std::this_thread::sleep_for(kLockPoll);
  }
}

}  // namespace

int RewriteLockedFile(const std::string& path, const FileEdit& edit) {
  struct stat existing;
  const mode_t mode = ::stat(path.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : 0600;
  util::PendingFile lock;  // removed on every way out but a commit
  if (const int error = TakeLock(path + ".lock", mode, &lock)) return error;

  std::string text;
  const int read = util::ReadWholeFile(path, util::Links::kRefuse, &text);
  if (read != 0 && read != ENOENT) return read;
  const std::optional<std::string> replacement =
      edit(read == 0 ? std::optional<std::string>(std::move(text)) : std::nullopt);
  if (!replacement) return 0;
  int error = lock.Write(*replacement);
  if (error == 0) error = lock.SetMode(mode);
  // The rename replaces a link at `path` rather than writing through it, as Dovecot does.
  if (error == 0) error = lock.Commit(path);
  return error;
}

}  // namespace mapi
