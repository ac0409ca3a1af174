#include "message_content.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace mapi {
namespace {

// Opens a regular file without blocking on anything else that may sit in the directory.
int OpenRegularFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

MessageContent::MessageContent(std::string folderDirectory, MessageFile file,
                               std::size_t headerLimit)
    : folderDirectory_(std::move(folderDirectory)),
      file_(std::move(file)),
      headerLimit_(headerLimit) {}

int MessageContent::Open() {
  int fd = OpenRegularFile(MessagePath(folderDirectory_, file_));
  if (fd >= 0 || errno != ENOENT) return fd;
  std::optional<MessageFile> moved = LocateMessage(folderDirectory_, UniqueNameOf(file_.name));
  return moved ? OpenRegularFile(MessagePath(folderDirectory_, *moved)) : -1;
}

std::optional<std::string> MessageContent::Headers() {
  std::lock_guard lock(mutex_);
  if (!headers_) {
    const int fd = Open();
    headers_.emplace(fd < 0 ? std::nullopt : ReadHeaderBlock(fd, headerLimit_));
    if (fd >= 0) ::close(fd);
  }
  return *headers_;
}

std::optional<std::string> MessageContent::Subject() {
  std::lock_guard lock(mutex_);
  return ParsedLocked().subject;
}

std::optional<std::string> MessageContent::Body() {
  std::lock_guard lock(mutex_);
  return ParsedLocked().body;
}

void MessageContent::Forget() {
  std::lock_guard lock(mutex_);
  headers_.reset();
  mime_.reset();
}

const MimeText& MessageContent::ParsedLocked() {
  if (!mime_) {
    const int fd = Open();
    mime_ = fd < 0 ? MimeText{} : ReadMimeText(fd);
    if (fd >= 0) ::close(fd);
  }
  return *mime_;
}

}  // namespace mapi
