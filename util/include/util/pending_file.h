// PendingFile: a new file written beside the one it is to replace, put in its place only once
// it is complete and on the disk, so that a full disk, a crash or a kill part-way leaves the
// old file or the new one, never a part of either.
//
// Functions return 0 or an errno value, as in file_io.h; the rule for links is there too.
#ifndef UTIL_PENDING_FILE_H
#define UTIL_PENDING_FILE_H

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <string_view>

#include "util/file_descriptor.h"

namespace util {

class PendingFile {
 public:
  PendingFile() = default;
  // Takes over `file`, a new file the caller made at `path` (a lock file, say).
  PendingFile(FileDescriptor file, std::string path);
  // Removes the file unless Commit placed it.
  ~PendingFile();
  PendingFile(PendingFile&& other) noexcept;
  PendingFile& operator=(PendingFile&& other) noexcept;
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  // Makes the new file `path`, writable, mode 0600 less the umask; EEXIST when the name is
  // taken (by anything, a link too).
  static int Create(std::string path, PendingFile* pending);
  // Makes a new file named `prefix` and six characters of its own (mkostemp), mode 0600.
  static int CreateUnique(std::string prefix, PendingFile* pending);

  int fd() const { return file_.Get(); }
  const std::string& path() const { return path_; }

  // WriteAll to the file.
  int Write(std::string_view bytes);
  // Gives the file these permission bits, whatever the umask.
  int SetMode(mode_t mode);

  // Syncs the file, closes it and renames it over `target` (which then names this file,
  // whatever it named before: a link there is replaced, not followed), then syncs the
  // directory of `target`. `written` (optional) gets the file's status from before the
  // rename, so that it describes this very file even when another rename follows at once.
  // On failure the pending file is removed and `target` is as it was.
  int Commit(const std::string& target, struct stat* written = nullptr);

 private:
  void Discard();

  FileDescriptor file_;
  std::string path_;  // empty once placed or removed
};

}  // namespace util

#endif  // UTIL_PENDING_FILE_H
