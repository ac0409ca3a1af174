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

// What keeps the message from being read after Open failed with `error`: nothing for a file
// that is not to be read at all (a link out of the Maildir, something other than a regular
// file), whose texts are absent.
int OpenFailure(int error) { return error == EXDEV || error == EINVAL ? 0 : error; }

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
  int listingError = 0;
  std::optional<MessageFile> moved =
      LocateMessage(folderDirectory_, UniqueNameOf(file_.name), std::nullopt, &listingError);
  if (moved) return OpenFile(MessagePath(folderDirectory_, *moved));
  errno = listingError != 0 ? listingError : ENOENT;
  return -1;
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

ContentText MessageContent::Headers() {
  std::lock_guard lock(mutex_);
  if (!headers_) {
    ContentText read;
    const int fd = KeptOpenLocked();  // pread: the parse reads the same file from its start
    if (fd < 0) {
      read.error = OpenFailure(errno);
    } else {
      read.text = ReadHeaderBlock(fd, sizeLimit_, &read.error);
    }
    headers_ = std::move(read);
  }
  return *headers_;
}

ContentText MessageContent::Subject() {
  std::lock_guard lock(mutex_);
  const MimeText& parsed = ParsedLocked();
  return ContentText{parsed.subject, parsed.error};
}

ContentText MessageContent::Body() {
  std::lock_guard lock(mutex_);
  MimeText& parsed = ParsedLocked();
  ContentText body{std::move(parsed.body), parsed.error};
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
    if (fd < 0) {
      mime_ = MimeText{};
      mime_->error = OpenFailure(errno);
    } else {
      mime_ = ReadMimeText(fd, sizeLimit_);
    }
    CloseLocked();
  }
  return *mime_;
}

}  // namespace mapi
