// Whole-file reads and crash-safe whole-file writes.
#ifndef QUASTOR_FILE_IO_H
#define QUASTOR_FILE_IO_H

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>

namespace quastor {

// Owns a file descriptor: closes it on every way out.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor();
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return fd_; }
  // Closes now, reporting whether the close (the last chance for a write error) succeeded.
  bool Close();

 private:
  int fd_;
};

// The bytes of the file at `path`, or nothing when it cannot be opened or read (a directory
// cannot be read).
std::optional<std::string> ReadWholeFile(const std::string& path);

// The bytes from the open descriptor `fd` to the end of its file, or nothing with errno set
// when they cannot be read (EISDIR for a directory).
std::optional<std::string> ReadToEnd(int fd);

// Replaces the file at `path` with `content`, or leaves it exactly as it was. The content goes
// to a new file "<target>.tmp-<pid>-<n>" beside it, which is flushed to disk and then renamed
// over the old one, so a full disk, a crash or a kill part-way never leaves a damaged file. A
// symbolic link at `path` is followed. An existing file's permission bits are kept; a new file
// is readable and writable by its owner alone (0600, less the umask). Temporary files of that
// exact pattern for the same target whose process no longer exists are removed first: a save
// that was killed leaves one behind. Returns false when the new content could not be written
// completely; the temporary file is then removed. When `written` is given, a success fills it
// with the new file's status, taken before the rename, so that it describes this very file
// even when another save replaces it at once.
bool ReplaceFileAtomically(const std::string& path, std::string_view content,
                           struct stat* written = nullptr);

}  // namespace quastor

#endif  // QUASTOR_FILE_IO_H
