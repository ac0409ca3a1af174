#include "file_io.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <string>

#include "util/file_io.h"
#include "util/pending_file.h"

namespace quastor {

namespace {

std::string BaseNameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsDecimal(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The process id of a temporary file name "<base>.tmp-<pid>-<n>", or 0 when `name` is not
// one for `base`.
pid_t TemporaryFileOwner(std::string_view name, std::string_view base) {
  const std::string_view marker = ".tmp-";
  if (name.size() <= base.size() + marker.size() || name.substr(0, base.size()) != base ||
      name.substr(base.size(), marker.size()) != marker) {
    return 0;
  }
  name.remove_prefix(base.size() + marker.size());
  const std::size_t dash = name.find('-');
  if (dash == std::string_view::npos) return 0;
  const std::string_view pid = name.substr(0, dash);
  // As to_string writes them: no leading zero, and a pid is far below 10^9.
  if (!IsDecimal(pid) || pid.front() == '0' || pid.size() > 9 ||
      !IsDecimal(name.substr(dash + 1))) {
    return 0;
  }
  pid_t owner = 0;
  std::from_chars(pid.data(), pid.data() + pid.size(), owner);
  return owner;
}

// Removes what killed saves to `target` left behind. A process that still exists may be
// writing its file right now, so only a process that is gone (ESRCH) gives its files up; one
// of another user (EPERM) counts as alive.
void RemoveStaleTemporaryFiles(const std::string& target) {
  DIR* directory = ::opendir(util::DirectoryOf(target).c_str());
  if (directory == nullptr) return;
  const std::string base = BaseNameOf(target);
  while (const dirent* entry = ::readdir(directory)) {
    const pid_t owner = TemporaryFileOwner(entry->d_name, base);
    if (owner > 0 && ::kill(owner, 0) != 0 && errno == ESRCH) {
      ::unlinkat(::dirfd(directory), entry->d_name, 0);
    }
  }
  ::closedir(directory);
}

}  // namespace

bool ReplaceFileAtomically(const std::string& path, std::string_view content,
                           struct stat* written) {
  FileReplacement replacement;
  return replacement.Begin(path) && replacement.Write(content) && replacement.Commit(written);
}

bool FileReplacement::Begin(const std::string& path) {
  failed_ = true;
  if (path.empty()) return false;
  if (util::ResolveLinks(path, &target_) != 0) return false;
  RemoveStaleTemporaryFiles(target_);

  // A name of our own beside the target; PendingFile::Create makes sure no other file is touched.
  static std::atomic<unsigned> counter{0};
  int error = EEXIST;
  for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
    error = util::PendingFile::Create(
        target_ + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++), &file_);
  }
  failed_ = error != 0;
  return !failed_;
}

bool FileReplacement::Write(std::string_view bytes) {
  if (!failed_ && file_.Write(bytes) != 0) failed_ = true;
  return !failed_;
}

bool FileReplacement::Commit(struct stat* written) {
  // On failure the temporary file goes with file_, the pending file.
  if (failed_) return false;
  failed_ = true;  // a replacement commits once
  struct stat existing;
  const bool keepMode = ::stat(target_.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
  return (!keepMode || file_.SetMode(existing.st_mode & 07777) == 0) &&
         file_.Commit(target_, written) == 0;
}

}  // namespace quastor
