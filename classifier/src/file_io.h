// Crash-safe whole-file writes of the training data file and its index.
#ifndef QUASTOR_FILE_IO_H
#define QUASTOR_FILE_IO_H

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "util/pending_file.h"

namespace quastor {

// Replaces the file at `path` with `content`, or leaves it exactly as it was. The content goes
// to a new file "<target>.tmp-<pid>-<n>" beside it, which is flushed to disk and then renamed
// over the old one, so a full disk, a crash or a kill part-way never leaves a damaged file. A
// symbolic link at `path` is followed (util::ResolveLinks), to a file that need not exist yet.
// An existing file's permission bits are kept; a new file is readable and writable by its
// owner alone (0600, less the umask). Temporary files of that exact pattern for the same
// target whose process no longer exists are removed first: a save that was killed leaves one
// behind. Returns false when the new content could not be written completely; the temporary
// file is then removed. When `written` is given, a success fills it with the new file's
// status, taken before the rename, so that it describes this very file even when another save
// replaces it at once.
bool ReplaceFileAtomically(const std::string& path, std::string_view content,
                           struct stat* written = nullptr);

// ReplaceFileAtomically with the content written piece by piece, so that it need not be held
// whole: Begin, then Write each piece, then Commit; a replacement given up before its Commit
// removes its temporary file and leaves the old file as it was.
class FileReplacement {
 public:
  // Makes the temporary file beside the target of `path`; false when it cannot be made.
  bool Begin(const std::string& path);
  // Appends `bytes`; false once a write has failed (nothing is written after that).
  bool Write(std::string_view bytes);
  // Puts the file in place of the old one; false, leaving the old one, when any step failed.
  bool Commit(struct stat* written = nullptr);

 private:
  util::PendingFile file_;
  std::string target_;
  bool failed_ = true;
};

}  // namespace quastor

#endif  // QUASTOR_FILE_IO_H
