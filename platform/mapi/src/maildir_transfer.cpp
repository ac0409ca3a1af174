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
#include "util/file_descriptor.h"
#include "util/file_io.h"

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

// Reads up to `size` bytes into `buffer`, fewer only at the end of the file; their number goes
// to `got`.
int ReadFull(int fd, char* buffer, std::size_t size, std::size_t* got) {
  *got = 0;
  while (*got < size) {
    const ssize_t n = ::read(fd, buffer + *got, size - *got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    *got += static_cast<std::size_t>(n);
  }
  return 0;
}

int CopyContents(int from, int to) {
  char buffer[65536];
  while (true) {
    std::size_t got = 0;
    if (int error = ReadFull(from, buffer, sizeof buffer, &got)) return error;
    if (got == 0) return 0;
    if (int error = util::WriteAll(to, std::string_view(buffer, got))) return error;
  }
}

// Whether the files open as `a` and `b` hold the same bytes (read from their starts).
bool SameContent(int a, int b) {
  if (::lseek(a, 0, SEEK_SET) != 0 || ::lseek(b, 0, SEEK_SET) != 0) return false;
  char first[65536];
  char second[65536];
  while (true) {
    std::size_t gotFirst = 0;
    std::size_t gotSecond = 0;
    if (ReadFull(a, first, sizeof first, &gotFirst) != 0 ||
        ReadFull(b, second, sizeof second, &gotSecond) != 0 || gotSecond != gotFirst) {
      return false;
    }
    if (gotFirst == 0) return true;
    if (std::char_traits<char>::compare(first, second, gotFirst) != 0) return false;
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

// Creates a new file in `tmpDirectory`, open as `file`; its path goes to `path`.
int CreateTemporaryFile(const std::string& tmpDirectory, std::string* path,
                        util::FileDescriptor* file) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    *path = tmpDirectory + "/" + NewUniqueName();
    const int error =
        util::OpenFile(*path, O_WRONLY | O_CREAT | O_EXCL, util::Links::kRefuse, file, 0600);
    if (error != EEXIST) return error;
  }
  return EEXIST;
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
  if (error == 0) util::SyncDirectory(SubdirectoryPath(folderDirectory, claim.directory));
  return error;
}

// Writes the claimed message, open as `source`, to `copyPath` and syncs it.
int WriteCopy(int source, const std::string& copyPath) {
  ::unlink(copyPath.c_str());  // left by a mover that died: nobody else writes this name
  util::FileDescriptor target;
  int error =
      util::OpenFile(copyPath, O_WRONLY | O_CREAT | O_EXCL, util::Links::kRefuse, &target, 0600);
  if (error != 0) return error;
  error = ::lseek(source, 0, SEEK_SET) == 0 ? CopyContents(source, target.Get()) : errno;
  if (error == 0) KeepTimes(source, target.Get());
  if (error == 0) error = util::SyncFile(target.Get());
  if (const int closed = target.Close(); error == 0) error = closed;
  if (error != 0) ::unlink(copyPath.c_str());
  return error;
}

// The lock on a message file that makes its mover the only one to act on it; released when
// the file is closed, or its process dies.
class LockedFile {
 public:
  // Opens `path` and locks it without waiting: 0, ENOENT (gone, or another process holds it)
  // or another errno value (ELOOP for a symbolic link, which is never followed here).
  int Lock(const std::string& path) {
    if (int error = util::OpenFile(path, O_RDONLY, util::Links::kRefuse, &file_)) return error;
    if (::flock(file_.Get(), LOCK_EX | LOCK_NB) != 0) return errno == EWOULDBLOCK ? ENOENT : errno;
    // Another holder may have moved it on before letting go: is it still the file at `path`?
    struct stat held;
    struct stat now;
    if (::fstat(file_.Get(), &held) != 0) return errno;
    if (::lstat(path.c_str(), &now) != 0) return errno;
    if (!SameFile(held, now)) return ENOENT;
    return 0;
  }

  int fd() const { return file_.Get(); }

 private:
  util::FileDescriptor file_;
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
    util::FileDescriptor copy;
    if (util::OpenFile(MessagePath(target, *placed), O_RDONLY, util::Links::kRefuse, &copy) == 0) {
      complete = SameContent(locked.fd(), copy.Get());
    }
  }
  ::unlink(TmpPath(target, std::string(kCopyPrefix) + unique).c_str());
  if (complete) {
    ::unlink(claimPath.c_str());
    util::SyncDirectory(std::string(folderDirectory) + "/tmp");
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
  util::FileDescriptor source;
  if (int error = util::OpenFile(MessagePath(sourceDirectory, file), O_RDONLY, util::Links::kFollow,
                                 &source)) {
    return error;
  }
  std::string temporary;
  util::FileDescriptor target;
  if (int error =
          CreateTemporaryFile(std::string(destinationDirectory) + "/tmp", &temporary, &target)) {
    return error;
  }
  int error = CopyContents(source.Get(), target.Get());
  if (error == 0) KeepTimes(source.Get(), target.Get());
  source.Reset();
  if (error == 0) error = util::SyncFile(target.Get());
  if (const int closed = target.Close(); error == 0) error = closed;
  if (error == 0) {
    error = RenameIntoFolder(temporary, destinationDirectory, file.directory,
                             std::string(targetName), placed);
  }
  if (error != 0) {
    ::unlink(temporary.c_str());
    return error;
  }
  util::SyncDirectory(SubdirectoryPath(destinationDirectory, file.directory));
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
  util::SyncDirectory(SubdirectoryPath(sourceDirectory, file.directory));
  util::SyncDirectory(std::string(sourceDirectory) + "/tmp");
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
  util::SyncDirectory(SubdirectoryPath(destinationDirectory, target.directory));
  step(MoveStep::kPlaced);
  // Should this fail, the next recovery finds the copy in place and removes the claim; the
  // message is in the target folder either way.
  ::unlink(claimPath.c_str());
  util::SyncDirectory(std::string(sourceDirectory) + "/tmp");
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
