/*
 * Wraps POSIX file calls so that each operation that can fail returns 0 or an errno value and
 * hands its result back through a pointer. Opening goes through OpenFile, on which the whole-file
 * read and the directory sync are built. The loops over a raw descriptor retry after EINTR and
 * leave closing to the caller.
 */
#include "util/file_io.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace util {

int OpenFile(const std::string& path, int flags, Links links, FileDescriptor* file, mode_t mode) {
  flags |= O_CLOEXEC;
  // O_NOFOLLOW looks at the last component only; links among the parent directories are still
  // followed.
  if (links == Links::kRefuse) flags |= O_NOFOLLOW;
  file->Reset(::open(path.c_str(), flags, mode));
  return *file ? 0 : errno;
}

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // A write may take fewer bytes than asked: if 4 of 10 are taken, the next round offers the
    // remaining 6.
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    // A count of zero sets no errno, so EIO stands in and the loop cannot spin forever.
    if (written == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

int ReadToEnd(int fd, std::string* content) {
  content->clear();
  struct stat info;
  if (::fstat(fd, &info) != 0) return errno;
  if (S_ISDIR(info.st_mode)) return EISDIR;
  // The size is only a hint to save reallocations; the loop below reads to the end even if the
  // file has grown.
  if (S_ISREG(info.st_mode)) content->reserve(static_cast<std::size_t>(info.st_size));
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      content->clear();
      return error;
    }
    if (got == 0) return 0;
    content->append(buffer, static_cast<std::size_t>(got));
  }
}

int ReadWholeFile(const std::string& path, Links links, std::string* content) {
  // Cleared here too, because a failed open returns before ReadToEnd can do it.
  content->clear();
  FileDescriptor file;
  if (const int error = OpenFile(path, O_RDONLY, links, &file)) return error;
  return ReadToEnd(file.Get(), content);
}

int SyncFile(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

int SyncDirectory(const std::string& directory) {
  FileDescriptor handle;
  if (const int error = OpenFile(directory, O_RDONLY | O_DIRECTORY, Links::kFollow, &handle)) {
    return error;
  }
  return SyncFile(handle.Get());
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

int ResolveLinks(const std::string& path, std::string* target) {
  constexpr int kMaxLinks = 40;
  std::string current = path;
  // The bound is inclusive: 40 links take 41 looks, the last one at the final file, while a 41st
  // link ends in ELOOP.
  for (int links = 0; links <= kMaxLinks; ++links) {
    struct stat info;
    if (::lstat(current.c_str(), &info) != 0) {
      if (errno != ENOENT) return errno;
      *target = current;  // a link that leads nowhere yet: the file is made there
      return 0;
    }
    if (!S_ISLNK(info.st_mode)) {
      *target = current;
      return 0;
    }
    // Some links, such as those under /proc, report size 0, hence the PATH_MAX fallback.
    std::string leads(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : PATH_MAX), '\0');
    const ssize_t size = ::readlink(current.c_str(), leads.data(), leads.size());
    if (size < 0) return errno;
    leads.resize(static_cast<std::size_t>(size));
    const std::size_t slash = current.rfind('/');
    // A relative link counts from the directory that holds it: "a/link" leading to "b" becomes
    // "a/b".
    current = leads.starts_with('/') || slash == std::string::npos
                  ? leads
                  : current.substr(0, slash + 1) + leads;
  }
  return ELOOP;
}

}  // namespace util
