// Whole-file reads and crash-safe whole-file writes.
#ifndef QUASTOR_FILE_IO_H
#define QUASTOR_FILE_IO_H

#include <optional>
#include <string>
#include <string_view>

namespace quastor {

// The bytes of the file at `path`, or nothing when it cannot be opened or read (a directory
// cannot be read).
std::optional<std::string> ReadWholeFile(const std::string& path);

// Replaces the file at `path` with `content`, or leaves it exactly as it was. The content goes
// to a new file beside it, which is flushed to disk and then renamed over the old one, so a
// full disk, a crash or a kill part-way never leaves a damaged file. A symbolic link at `path`
// is followed, and an existing file's permission bits are kept. Returns false when the new
// content could not be written completely; the temporary file is then removed.
bool ReplaceFileAtomically(const std::string& path, std::string_view content);

}  // namespace quastor

#endif  // QUASTOR_FILE_IO_H
