#include "maildir_transfer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace mapi {
namespace {

constexpr int kNameAttempts = 100;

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

bool SameDirectory(std::string_view a, std::string_view b) {
  struct stat first;
  struct stat second;
  return ::stat(std::string(a).c_str(), &first) == 0 &&
         ::stat(std::string(b).c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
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

int CopyContents(int from, int to) {
  char buffer[65536];
  while (true) {
    const ssize_t got = ::read(from, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) return 0;
    if (int error = WriteAll(to, buffer, static_cast<std::size_t>(got))) return error;
  }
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

// Removes the source of a move. When another program has renamed it meanwhile (a flag
// change), the file is removed under its new name; when it is gone altogether, there is
// nothing left to remove.
int RemoveSource(std::string_view sourceDirectory, const MessageFile& file) {
  if (::unlink(MessagePath(sourceDirectory, file).c_str()) == 0) return 0;
  if (errno != ENOENT) return errno;
  std::optional<MessageFile> renamed = LocateMessage(sourceDirectory, UniqueNameOf(file.name));
  if (!renamed || ::unlink(MessagePath(sourceDirectory, *renamed).c_str()) == 0) return 0;
  return errno == ENOENT ? 0 : errno;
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
  // Mail programs take a message's modification time for the time it was received.
  struct stat info;
  if (error == 0 && ::fstat(source, &info) == 0) {
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    ::futimens(target, times);
  }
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
  // The copy is on disk before a move goes on to remove the source.
  SyncDirectory(SubdirectoryPath(destinationDirectory, file.directory));
  return 0;
}

int MoveMessageAcrossFileSystems(std::string_view sourceDirectory, const MessageFile& file,
                                 std::string_view destinationDirectory, MessageFile* placed) {
  MessageFile copy;
  if (int error = CopyMessageFile(sourceDirectory, file, destinationDirectory, file.name, &copy)) {
    return error;
  }
  if (int error = RemoveSource(sourceDirectory, file)) {
    // The source stays: take the copy back, so that the message is in one folder only.
    ::unlink(MessagePath(destinationDirectory, copy).c_str());
    return error;
  }
  SyncDirectory(SubdirectoryPath(sourceDirectory, file.directory));
  if (placed != nullptr) *placed = std::move(copy);
  return 0;
}

int TransferMessage(std::string_view sourceDirectory, const MessageFile& file,
                    std::string_view destinationDirectory, TransferMode mode, MessageFile* placed) {
  if (mode == TransferMode::kCopy) {
    return CopyMessageFile(sourceDirectory, file, destinationDirectory, RenamedFileName(file.name),
                           placed);
  }
  if (SameDirectory(sourceDirectory, destinationDirectory)) {
    if (::access(MessagePath(sourceDirectory, file).c_str(), F_OK) != 0) return errno;
    if (placed != nullptr) *placed = file;
    return 0;
  }
  // One rename: after a crash the message is in one folder or the other, never lost, so no
  // directory needs syncing.
  const int error = RenameIntoFolder(MessagePath(sourceDirectory, file), destinationDirectory,
                                     file.directory, file.name, placed);
  if (error == EXDEV) {
    return MoveMessageAcrossFileSystems(sourceDirectory, file, destinationDirectory, placed);
  }
  return error;
}

}  // namespace mapi
