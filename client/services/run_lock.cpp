/*
 * Keeps two runs, or two watches, off one profile by means of two locks taken in turn: a claim in
 * a set shared by this process's threads, then flock on a file in the state directory, which other
 * processes see. The claim comes first, and each failure after it gives the claim back. Once both
 * are held, the holder's process id is written into the file, where a process that finds it locked
 * reads it for its message. The returned object owns both locks until it is destroyed.
 */
#include "run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

#include "state_directory.h"

namespace {

// The lock files this process holds: flock on a second descriptor of the same file would wait
// for this process itself.
std::mutex held_mutex;
std::set<std::string> held_paths;

// The process id written in the lock file open as `fd`, or "" when there is none.
std::string HolderOf(int fd) {
  // One byte is kept back, so at most 31 are read. Trailing newlines and spaces are cut and
  // anything but digits gives "": "4213\n" becomes "4213", while "42x" is not shown to the user.
  char buffer[32] = {};
  const ssize_t got = ::pread(fd, buffer, sizeof buffer - 1, 0);
  if (got <= 0) return std::string();
  std::string pid(buffer, static_cast<std::size_t>(got));
  while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
  return pid.find_first_not_of("0123456789") == std::string::npos ? pid : std::string();
}

// Puts this process's id in the lock file it now holds.
void WriteHolder(int fd) {
  const std::string pid = std::to_string(::getpid()) + "\n";
  // Emptied first, because a shorter id would leave the end of a longer one behind: "99\n" written
  // over "12345\n" would read "99\n45\n". A failed write is ignored, since the lock holds without
  // the id and the messages have a wording for an unknown holder.
  if (::ftruncate(fd, 0) == 0) {
    [[maybe_unused]] const ssize_t written = ::pwrite(fd, pid.data(), pid.size(), 0);
  }
}

// The lock file of `profile` with `suffix`, opened; -1 with `*error` a sentence.
int OpenLockFile(const std::string& profile, const std::string& suffix, std::string* path,
                 std::string* error) {
  const std::optional<std::string> found = ProfileLockPath(profile, suffix);
  if (!found) {
    *error = "cannot lock the profile " + profile + ": neither XDG_STATE_HOME nor HOME is set";
    return -1;
  }
  *path = *found;
  const std::string directory = path->substr(0, path->rfind('/'));
  // Opened without O_TRUNC: the file may be locked by another process, whose id must still be
  // readable after this open. O_NOFOLLOW refuses a symbolic link in the file's place.
  const int fd = MakeDirectories(directory)
                     ? ::open(path->c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)
                     : -1;
  if (fd < 0)
    *error = "cannot lock the profile " + profile + ": " + *path + ": " + std::strerror(errno);
  return fd;
}

// Claims `path` for this process; false when it holds it already.
bool ClaimInProcess(const std::string& path) {
  const std::lock_guard lock(held_mutex);
  return held_paths.insert(path).second;
}

void ReleaseInProcess(const std::string& path) {
  const std::lock_guard lock(held_mutex);
  held_paths.erase(path);
}

}  // namespace

std::string SafeFileName(const std::string& name) {
  std::string safe;
  for (std::size_t i = 0; i < name.size(); ++i) {
    // Unsigned, so that a byte from 0x80 up prints as two hex digits and fits the four-character
    // buffer with its terminator. '%' is not plain either and becomes %25, which keeps the name
    // "%2F" apart from "/". For example, ".a/b" becomes "%2Ea%2Fb".
    const auto byte = static_cast<unsigned char>(name[i]);
    const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                       (byte >= '0' && byte <= '9') || byte == '-' || byte == '_' ||
                       (byte == '.' && i > 0);
    if (plain) {
      safe += static_cast<char>(byte);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
      safe += escaped;
    }
  }
  return safe;
}

std::optional<std::string> ProfileLockPath(const std::string& profile, const std::string& suffix) {
  const std::optional<std::string> directory = StateDirectory();
  if (!directory) return std::nullopt;
  return *directory + "/" + SafeFileName(profile) + "." + suffix;
}

ProfileLock::ProfileLock(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

ProfileLock::~ProfileLock() {
  ::close(fd_);  // lets go of the lock; the pid stays, read only while someone holds it
  // Released after the close: in the other order, another thread could claim the path, find the
  // file still locked and wait for its own process.
  ReleaseInProcess(path_);
}

std::unique_ptr<ProfileLock> ProfileLock::ForRun(
    const std::string& profile, const std::function<void(const std::string&)>& onWait,
    std::string* error, bool* heldHere) {
  std::string path;
  const int fd = OpenLockFile(profile, "run", &path, error);
  if (fd < 0) return nullptr;
  // Closing this second descriptor leaves the lock alone, since flock belongs to the open file
  // that took it. The claim is also held while its owner still waits below, so heldHere can become
  // true before the file itself is locked.
  if (!ClaimInProcess(path)) {
    ::close(fd);
    *error = "a scan or training is running already on the profile " + profile;
    if (heldHere != nullptr) *heldHere = true;
    return nullptr;
  }
  // Tried without blocking first, only to learn whether onWait has something to tell. An error
  // other than a held lock comes this way too, and is reported when the blocking call fails as
  // well.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const std::string holder = HolderOf(fd);
    onWait("waiting for the scan or training " +
           (holder.empty() ? std::string("of another corvane") : "of process " + holder) +
           " on the profile " + profile + " to finish");
    int locked = -1;
    // A signal that interrupts the wait does not end it.
    while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (locked != 0) {
      *error = "cannot lock the profile " + profile + ": " + path + ": " + std::strerror(errno);
      ::close(fd);
      ReleaseInProcess(path);
      return nullptr;
    }
  }
  WriteHolder(fd);
  return std::unique_ptr<ProfileLock>(new ProfileLock(fd, std::move(path)));
}

std::unique_ptr<ProfileLock> ProfileLock::ForWatch(const std::string& profile, std::string* error,
                                                   bool* heldElsewhere) {
  std::string path;
  const int fd = OpenLockFile(profile, "watch", &path, error);
  if (fd < 0) return nullptr;
  if (!ClaimInProcess(path)) {
    ::close(fd);
    *error = "this process is watching the profile " + profile + " already";
    return nullptr;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Kept because reading the holder and closing the file may change errno, which tells a lock
    // held elsewhere (EWOULDBLOCK) from a real failure.
    const int saved = errno;
    const std::string holder = HolderOf(fd);
    ::close(fd);
    ReleaseInProcess(path);
    if (saved != EWOULDBLOCK) {
      *error = "cannot lock the profile " + profile + ": " + path + ": " + std::strerror(saved);
    } else {
      if (heldElsewhere != nullptr) *heldElsewhere = true;
      *error = "another corvane watch " +
               (holder.empty() ? std::string() : "(process " + holder + ") ") +
               "is watching the profile " + profile + "; stop it first";
    }
    return nullptr;
  }
  WriteHolder(fd);
  return std::unique_ptr<ProfileLock>(new ProfileLock(fd, std::move(path)));
}
