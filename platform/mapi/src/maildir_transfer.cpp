#include "maildir_transfer.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "dovecot_keywords.h"
#include "move_claim.h"

namespace mapi {
namespace {

constexpr int kNameAttempts = 100;
constexpr std::string_view kCopyPrefix = "corvane-copy,";

std::string InfoPartOf(std::string_view fileName) {
  return std::string(fileName.substr(UniqueNameOf(fileName).size()));
}

std::string RenamedFileName(std::string_view fileName) {
  return NewUniqueName() + InfoPartOf(fileName);
}

void SyncDirectory(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

std::string SubdirectoryPath(std::string_view folderDirectory, MessageDirectory directory) {
  return std::string(folderDirectory) + "/" + DirectoryName(directory);
}

std::string TmpPath(std::string_view folderDirectory, std::string_view name) {
  return std::string(folderDirectory) + "/tmp/" + std::string(name);
}

bool SameDirectory(std::string_view a, std::string_view b) {
  struct stat first;
  struct stat second;
  return ::stat(std::string(a).c_str(), &first) == 0 &&
         ::stat(std::string(b).c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

// Reads up to `size` bytes, fewer only at the end of the file; -errno on failure.
ssize_t ReadFull(int fd, char* buffer, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::read(fd, buffer + done, size - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -errno;
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<ssize_t>(done);
}

int CopyContents(int from, int to) {
  char buffer[65536];
  while (true) {
    const ssize_t got = ReadFull(from, buffer, sizeof buffer);
    if (got < 0) return static_cast<int>(-got);
    if (got == 0) return 0;
    if (int error = WriteAll(to, buffer, static_cast<std::size_t>(got))) return error;
  }
}

// Whether the files open as `a` and `b` hold the same bytes (read from their starts).
bool SameContent(int a, int b) {
  if (::lseek(a, 0, SEEK_SET) != 0 || ::lseek(b, 0, SEEK_SET) != 0) return false;
  char first[65536];
  char second[65536];
  while (true) {
    const ssize_t gotFirst = ReadFull(a, first, sizeof first);
    const ssize_t gotSecond = ReadFull(b, second, sizeof second);
    if (gotFirst < 0 || gotSecond != gotFirst) return false;
    if (gotFirst == 0) return true;
    if (std::char_traits<char>::compare(first, second, static_cast<std::size_t>(gotFirst)) != 0) {
      return false;
    }
  }
}

// Gives the copy the source's times: mail programs take a message's modification time for
// the time it was received.
void KeepTimes(int from, int to) {
  struct stat info;
  if (::fstat(from, &info) != 0) return;
  const struct timespec times[2] = {info.st_atim, info.st_mtim};
  ::futimens(to, times);
}

// Creates a new file in `tmpDirectory`; its path goes to `path`.
int CreateTemporaryFile(const std::string& tmpDirectory, std::string* path) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    *path = tmpDirectory + "/" + NewUniqueName();
    const int fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd >= 0 ? fd : -errno;
  }
  return -EEXIST;
}

// Renames `from` into `folderDirectory`/`directory`/`name`, or a new name when that is taken.
int RenameIntoFolder(const std::string& from, std::string_view folderDirectory,
                     MessageDirectory directory, std::string name, MessageFile* placed) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    MessageFile target{directory, name};
    const int error = RenameNoReplace(from.c_str(), MessagePath(folderDirectory, target).c_str());
    if (error == 0) {
      if (placed != nullptr) *placed = std::move(target);
      return 0;
    }
    if (error != EEXIST) return error;
    name = RenamedFileName(name);
  }
  return EEXIST;
}

std::vector<std::string_view> PathComponents(std::string_view path) {
  std::vector<std::string_view> components;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view component = path.substr(0, slash);
    if (!component.empty() && component != ".") components.push_back(component);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return components;
}

// `to` as seen from the directory `from`: lexically, so that it names the same folder as long
// as both stay where they are relative to each other; absolute when only `to` is absolute.
std::string RelativeDirectory(std::string_view from, std::string_view to) {
  if (from.starts_with('/') != to.starts_with('/')) return std::string(to);
  const std::vector<std::string_view> base = PathComponents(from);
  const std::vector<std::string_view> target = PathComponents(to);
  std::size_t common = 0;
  while (common < base.size() && common < target.size() && base[common] == target[common] &&
         base[common] != "..") {
    ++common;
  }
  std::string relative;
  for (std::size_t i = common; i < base.size(); ++i) relative += relative.empty() ? ".." : "/..";
  for (std::size_t i = common; i < target.size(); ++i) {
    if (!relative.empty()) relative += '/';
    relative += target[i];
  }
  return relative.empty() ? "." : relative;
}

std::string ResolveDirectory(std::string_view from, const std::string& relative) {
  if (relative.starts_with('/')) return relative;
  return std::string(from) + "/" + relative;
}

// ---- The steps of a move across file systems -------------------------------------------------

// Puts a claimed message back in its folder under its original name (a new one when that was
// taken meanwhile).
int ReturnClaim(std::string_view folderDirectory, const std::string& claimPath,
                const MoveClaim& claim) {
  const int error =
      RenameIntoFolder(claimPath, folderDirectory, claim.directory, claim.name, nullptr);
  if (error == 0) SyncDirectory(SubdirectoryPath(folderDirectory, claim.directory));
  return error;
}

// Writes the claimed message, open as `source`, to `copyPath` and syncs it.
int WriteCopy(int source, const std::string& copyPath) {
  ::unlink(copyPath.c_str());  // left by a mover that died: nobody else writes this name
  const int target = ::open(copyPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (target < 0) return errno;
  int error = ::lseek(source, 0, SEEK_SET) == 0 ? CopyContents(source, target) : errno;
  if (error == 0) KeepTimes(source, target);
  if (error == 0 && ::fsync(target) != 0) error = errno;
  if (::close(target) != 0 && error == 0) error = errno;
  if (error != 0) ::unlink(copyPath.c_str());
  return error;
}

// The lock on a message file that makes its mover the only one to act on it; released when
// the file is closed, or its process dies.
class LockedFile {
 public:
  LockedFile() = default;
  ~LockedFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;

  // Opens `path` and locks it without waiting: 0, ENOENT (gone, or another process holds it)
  // or another errno value (ELOOP for a symbolic link, which is never followed here).
  int Lock(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd_ < 0) return errno;
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) return errno == EWOULDBLOCK ? ENOENT : errno;
    // Another holder may have moved it on before letting go: is it still the file at `path`?
    struct stat held;
    struct stat now;
    if (::fstat(fd_, &held) != 0) return errno;
    if (::lstat(path.c_str(), &now) != 0) return errno;
    if (!SameFile(held, now)) return ENOENT;
    return 0;
  }

  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// Settles one claim, `claimName` in the tmp/ of the folder at `folderDirectory`.
void SettleClaim(std::string_view folderDirectory, const std::string& claimName) {
  const std::optional<MoveClaim> claim = ParseClaimFileName(claimName);
  if (!claim) return;
  const std::string claimPath = TmpPath(folderDirectory, claimName);
  LockedFile locked;
  if (locked.Lock(claimPath) != 0) return;  // gone, or its mover is alive

  const std::string target = ResolveDirectory(folderDirectory, claim->target);
  const std::string unique =
      claim->targetUnique.empty() ? std::string(UniqueNameOf(claim->name)) : claim->targetUnique;
  bool complete = false;
  if (std::optional<MessageFile> placed = LocateMessage(target, unique)) {
    const int copy =
        ::open(MessagePath(target, *placed).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (copy >= 0) {
      complete = SameContent(locked.fd(), copy);
      ::close(copy);
    }
  }
  ::unlink(TmpPath(target, std::string(kCopyPrefix) + unique).c_str());
  if (complete) {
    ::unlink(claimPath.c_str());
    SyncDirectory(std::string(folderDirectory) + "/tmp");
  } else {
    ReturnClaim(folderDirectory, claimPath, *claim);
  }
}

// Whether the message, when it is a relative symbolic link, still leads to the same file from
// the target folder: ENOLINK when not.
int CheckRelativeLink(std::string_view sourceDirectory, const MessageFile& file,
                      std::string_view destinationDirectory) {
  const std::string path = MessagePath(sourceDirectory, file);
  struct stat link;
  if (::lstat(path.c_str(), &link) != 0) return errno;
  if (!S_ISLNK(link.st_mode)) return 0;
  char text[PATH_MAX];
  const ssize_t size = ::readlink(path.c_str(), text, sizeof text - 1);
  if (size < 0) return errno;
  text[size] = '\0';
  if (text[0] == '/') return 0;  // leads to the same file from anywhere
  struct stat now;
  struct stat after;
  const std::string moved = SubdirectoryPath(destinationDirectory, file.directory) + "/" + text;
  if (::stat(path.c_str(), &now) != 0) return 0;  // leads nowhere already
  if (::stat(moved.c_str(), &after) != 0 || !SameFile(now, after)) return ENOLINK;
  return 0;
}

}  // namespace

int RenameNoReplace(const char* from, const char* to) {
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
  // The file system cannot refuse to replace in a rename: a link can.
  if (::link(from, to) != 0) return errno;
  if (::unlink(from) == 0 || errno == ENOENT) return 0;
  const int error = errno;
  ::unlink(to);
  return error;
}

int CopyMessageFile(std::string_view sourceDirectory, const MessageFile& file,
                    std::string_view destinationDirectory, std::string_view targetName,
                    MessageFile* placed) {
  const int source = ::open(MessagePath(sourceDirectory, file).c_str(), O_RDONLY | O_CLOEXEC);
  if (source < 0) return errno;
  std::string temporary;
  const int target = CreateTemporaryFile(std::string(destinationDirectory) + "/tmp", &temporary);
  if (target < 0) {
    ::close(source);
    return -target;
  }
  int error = CopyContents(source, target);
  if (error == 0) KeepTimes(source, target);
  ::close(source);
  if (error == 0 && ::fsync(target) != 0) error = errno;
  if (::close(target) != 0 && error == 0) error = errno;
  if (error == 0) {
    error = RenameIntoFolder(temporary, destinationDirectory, file.directory,
                             std::string(targetName), placed);
  }
  if (error != 0) {
    ::unlink(temporary.c_str());
    return error;
  }
  SyncDirectory(SubdirectoryPath(destinationDirectory, file.directory));
  return 0;
}

int MoveMessageAcrossFileSystems(std::string_view sourceDirectory, const MessageFile& file,
                                 std::string_view destinationDirectory, MessageFile* placed,
                                 const MoveStepHook& afterStep) {
  const auto step = [&](MoveStep done) {
    if (afterStep) afterStep(done);
  };
  MessageFile target{file.directory,
                     TranslateKeywordLetters(sourceDirectory, destinationDirectory, file.name)};
  MoveClaim claim{file.directory, RelativeDirectory(sourceDirectory, destinationDirectory), "",
                  file.name};
  // A message of that unique name is there already: the copy gets a new one, which the claim
  // records so that a recovery knows what to look for.
  if (LocateMessage(destinationDirectory, UniqueNameOf(target.name))) {
    claim.targetUnique = NewUniqueName();
    target.name = claim.targetUnique + InfoPartOf(target.name);
  }
  const std::string claimName = ClaimFileName(claim);
  if (claimName.size() > NAME_MAX) return ENAMETOOLONG;
  const std::string sourcePath = MessagePath(sourceDirectory, file);
  const std::string claimPath = TmpPath(sourceDirectory, claimName);
  const std::string copyPath = TmpPath(
      destinationDirectory, std::string(kCopyPrefix) + std::string(UniqueNameOf(target.name)));

  LockedFile locked;
  if (int error = locked.Lock(sourcePath)) return error;
  step(MoveStep::kLocked);
  if (int error = RenameNoReplace(sourcePath.c_str(), claimPath.c_str())) return error;
  // The claim is on disk before the copy can be: never both visible after a crash.
  SyncDirectory(SubdirectoryPath(sourceDirectory, file.directory));
  SyncDirectory(std::string(sourceDirectory) + "/tmp");
  step(MoveStep::kClaimed);

  int error = WriteCopy(locked.fd(), copyPath);
  if (error == 0) {
    step(MoveStep::kCopied);
    error = RenameNoReplace(copyPath.c_str(), MessagePath(destinationDirectory, target).c_str());
    if (error != 0) ::unlink(copyPath.c_str());
  }
  if (error != 0) {
    ReturnClaim(sourceDirectory, claimPath, claim);
    return error;
  }
  SyncDirectory(SubdirectoryPath(destinationDirectory, target.directory));
  step(MoveStep::kPlaced);
  // Should this fail, the next recovery finds the copy in place and removes the claim; the
  // message is in the target folder either way.
  ::unlink(claimPath.c_str());
  SyncDirectory(std::string(sourceDirectory) + "/tmp");
  step(MoveStep::kReleased);
  if (placed != nullptr) *placed = std::move(target);
  return 0;
}

void RecoverInterruptedMoves(std::string_view folderDirectory) {
  const std::string tmp = std::string(folderDirectory) + "/tmp";
  DIR* listing = ::opendir(tmp.c_str());
  if (listing == nullptr) return;
  std::vector<std::string> claims;
  while (const dirent* entry = ::readdir(listing)) {
    if (std::string_view(entry->d_name).starts_with(kClaimPrefix))
      claims.emplace_back(entry->d_name);
  }
  ::closedir(listing);
  for (const std::string& claim : claims) SettleClaim(folderDirectory, claim);
}

int TransferMessage(std::string_view sourceDirectory, const MessageFile& file,
                    std::string_view destinationDirectory, TransferMode mode, MessageFile* placed) {
  if (mode == TransferMode::kCopy) {
    const std::string name =
        TranslateKeywordLetters(sourceDirectory, destinationDirectory, file.name);
    return CopyMessageFile(sourceDirectory, file, destinationDirectory, RenamedFileName(name),
                           placed);
  }
  if (SameDirectory(sourceDirectory, destinationDirectory)) {
    if (::access(MessagePath(sourceDirectory, file).c_str(), F_OK) != 0) return errno;
    if (placed != nullptr) *placed = file;
    return 0;
  }
  if (int error = CheckRelativeLink(sourceDirectory, file, destinationDirectory)) return error;
  // One rename: after a crash the message is in one folder or the other, never lost, so no
  // directory needs syncing.
  const int error = RenameIntoFolder(
      MessagePath(sourceDirectory, file), destinationDirectory, file.directory,
      TranslateKeywordLetters(sourceDirectory, destinationDirectory, file.name), placed);
  if (error == EXDEV) {
    return MoveMessageAcrossFileSystems(sourceDirectory, file, destinationDirectory, placed);
  }
  return error;
}

}  // namespace mapi
