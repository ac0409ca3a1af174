/*
 * Writes a new file under a temporary name and renames it onto its target, so the target shows
 * either its old content or the complete new one. A non-empty path_ means that a file still has to
 * be removed; Discard, which the destructor runs too, acts on it. Creation comes first, then
 * writes and mode changes, then one Commit, which closes the descriptor.
 */
#include "util/pending_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "util/file_io.h"

namespace util {

PendingFile::PendingFile(FileDescriptor file, std::string path)
    : file_(std::move(file)), path_(std::move(path)) {}

PendingFile::~PendingFile() { Discard(); }

// Emptying the other path keeps its destructor from unlinking the file that now belongs here.
PendingFile::PendingFile(PendingFile&& other) noexcept
    : file_(std::move(other.file_)), path_(std::exchange(other.path_, {})) {}

PendingFile& PendingFile::operator=(PendingFile&& other) noexcept {
  // The file held so far is closed and unlinked before its path is overwritten, or it would be
  // left behind.
  Discard();
  file_ = std::move(other.file_);
  path_ = std::exchange(other.path_, {});
  return *this;
}

int PendingFile::Create(std::string path, PendingFile* pending) {
  FileDescriptor file;
  // O_EXCL fails on any existing name, a link included, so nothing but the new file is touched.
  if (const int error = OpenFile(path, O_WRONLY | O_CREAT | O_EXCL, Links::kRefuse, &file)) {
    return error;
  }
  *pending = PendingFile(std::move(file), std::move(path));
  return 0;
}

int PendingFile::CreateUnique(std::string prefix, PendingFile* pending) {
  std::string path = std::move(prefix) + "XXXXXX";
  // mkostemp replaces the six X characters in place, so path then holds the real name.
  FileDescriptor file(::mkostemp(path.data(), O_CLOEXEC));
  if (!file) return errno;
  *pending = PendingFile(std::move(file), std::move(path));
  return 0;
}

int PendingFile::Write(std::string_view bytes) { return WriteAll(file_.Get(), bytes); }

int PendingFile::SetMode(mode_t mode) { return ::fchmod(file_.Get(), mode) == 0 ? 0 : errno; }

int PendingFile::Commit(const std::string& target, struct stat* written) {
  // Synced before the rename, so that the target name does not reach disk ahead of the data.
  int error = SyncFile(file_.Get());
  struct stat status {};
  if (error == 0 && written != nullptr && ::fstat(file_.Get(), &status) != 0) error = errno;
  // The close runs even after an earlier failure, but the first error is the one reported.
  if (const int closed = file_.Close(); error == 0) error = closed;
  if (error == 0 && ::rename(path_.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    Discard();
    return error;
  }
  path_.clear();
  SyncDirectory(DirectoryOf(target));  // the rename is done; a failed sync changes nothing
  if (written != nullptr) *written = status;
  return 0;
}

void PendingFile::Discard() {
  file_.Reset();
  if (!path_.empty()) ::unlink(path_.c_str());
  path_.clear();
}

}  // namespace util
