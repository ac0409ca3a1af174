#include "message_content.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "maildir_links.h"

namespace mapi {
namespace {

bool IsRegular(int fd) {
  struct stat info;
  return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

MessageContent::MessageContent(std::string maildir, std::string folderDirectory,
                               MessageFile file, std::size_t sizeLimit)
    : maildir_(std::move(maildir)),
      folderDirectory_(std::move(folderDirectory)),
      file_(std::move(file)),
      sizeLimit_(sizeLimit) {}

int MessageContent::OpenFile(const std::string& path) const {
  // Without blocking on anything else that may sit in the directory.
  const int fd = OpenInsideMaildir(maildir_, path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errno == EXDEV) {
      WarnLinkLeadsOutside(path);
      errno = EXDEV;
    }
    return -1;
  }
  if (!IsRegular(fd)) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  return fd;
}

int MessageContent::Open() {
  int fd = OpenFile(MessagePath(folderDirectory_, file_));
  if (fd >= 0 || errno != ENOENT) return fd;
  std::optional<MessageFile> moved = LocateMessage(folderDirectory_, UniqueNameOf(file_.name));
  return moved ? OpenFile(MessagePath(folderDirectory_, *moved)) : -1;
}

MessageContent::~MessageContent() { CloseLocked(); }

int MessageContent::KeptOpenLocked() {
  if (fd_ < 0) fd_ = Open();
  return fd_;
}

void MessageContent::CloseLocked() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::optional<std::string> MessageContent::Headers() {
  std::lock_guard lock(mutex_);
  if (!headers_) {
    const int fd = KeptOpenLocked();  // pread: the parse reads the same file from its start
    headers_.emplace(fd < 0 ? std::nullopt : ReadHeaderBlock(fd, sizeLimit_));
  }
  return *headers_;
}

std::optional<std::string> MessageContent::Subject() {
  std::lock_guard lock(mutex_);
  return ParsedLocked().subject;
}

std::optional<std::string> MessageContent::Body() {
  std::lock_guard lock(mutex_);
  std::optional<std::string> body = std::move(ParsedLocked().body);
  mime_.reset();
  return body;
}

std::optional<std::string> MessageContent::Raw() {
  std::lock_guard lock(mutex_);
  const int fd = KeptOpenLocked();
  if (fd < 0) return std::nullopt;
  // Sized by the file, so that a small message costs a small buffer; grown while the file
  // grows under us, up to one byte past the limit.
  const std::size_t most = sizeLimit_ + 1;
  struct stat info;
  const std::size_t fileSize =
      ::fstat(fd, &info) == 0 && info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0;
  std::string bytes(std::min(fileSize + 1, most), '\0');
  std::size_t length = 0;
  for (;;) {
    if (length == bytes.size()) {
      if (bytes.size() == most) break;
      bytes.resize(std::min(bytes.size() * 2, most));
    }
    const ssize_t count = ::pread(fd, bytes.data() + length, bytes.size() - length,
                                  static_cast<off_t>(length));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return std::nullopt;
    if (count == 0) break;
    length += static_cast<std::size_t>(count);
  }
  bytes.resize(length);
  return bytes;
}

void MessageContent::Forget() {
  std::lock_guard lock(mutex_);
  headers_.reset();
  mime_.reset();
  CloseLocked();
}

MimeText& MessageContent::ParsedLocked() {
  if (!mime_) {
    const int fd = KeptOpenLocked();
    mime_ = fd < 0 ? MimeText{} : ReadMimeText(fd, sizeLimit_);
    CloseLocked();
  }
  return *mime_;
}

}  // namespace mapi
