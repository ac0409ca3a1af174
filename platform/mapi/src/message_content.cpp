#include "message_content.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "maildir_links.h"
#include "message_bytes.h"

namespace mapi {
namespace {

// What keeps the message from being read after Open failed with `error`: nothing for a file
// that is not to be read at all (a link out of the Maildir, something other than a regular
// file), whose texts are absent.
int OpenFailure(int error) { return error == EXDEV || error == EINVAL ? 0 : error; }

}  // namespace

MessageContent::MessageContent(std::string maildir, std::string folderDirectory, MessageFile file,
                               std::size_t sizeLimit)
    : maildir_(std::move(maildir)),
      folderDirectory_(std::move(folderDirectory)),
      file_(std::move(file)),
      sizeLimit_(sizeLimit) {}

MessageContent::~MessageContent() = default;

int MessageContent::OpenFile(const std::string& path, std::size_t* size) const {
  // Without blocking on anything else that may sit in the directory.
  const int fd = OpenInsideMaildir(maildir_, path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errno == EXDEV) {
      WarnLinkLeadsOutside(path);
      errno = EXDEV;
    }
    return -1;
  }
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  *size = info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0;
  return fd;
}

int MessageContent::Open(std::size_t* size) {
  int fd = OpenFile(MessagePath(folderDirectory_, file_), size);
  if (fd >= 0 || errno != ENOENT) return fd;
  int listingError = 0;
  std::optional<MessageFile> moved =
      LocateMessage(folderDirectory_, UniqueNameOf(file_.name), std::nullopt, &listingError);
  if (moved) return OpenFile(MessagePath(folderDirectory_, *moved), size);
  errno = listingError != 0 ? listingError : ENOENT;
  return -1;
}

const ContentText& MessageContent::BytesLocked() {
  if (!bytes_) {
    ContentText read;  // no text and no error: a file not to be read, whose texts are absent
    std::size_t size = 0;
    const int fd = Open(&size);
    if (fd < 0) {
      read.error = OpenFailure(errno);
    } else {
      read.text.emplace();
      read.error = ReadMessageBytes(fd, size, MessageBytesNeeded(sizeLimit_), &*read.text);
      ::close(fd);
      if (read.error != 0) read.text.reset();
    }
    bytes_ = std::move(read);
  }
  return *bytes_;
}

ContentText MessageContent::Headers() {
  std::lock_guard lock(mutex_);
  if (!headers_) {
    const ContentText& bytes = BytesLocked();
    ContentText read;
    read.error = bytes.error;
    if (bytes.error == 0 && bytes.text) read.text = HeaderBlockOf(*bytes.text, sizeLimit_);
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
  std::string bytes;
  // One byte past the limit, so that a caller can tell a file over it.
  const std::size_t most = sizeLimit_ + 1;
  std::size_t size = 0;
  const int fd = Open(&size);
  if (fd < 0) return std::nullopt;
  const int error = ReadMessageBytes(fd, size, most, &bytes);
  ::close(fd);
  if (error != 0) return std::nullopt;
  return bytes;
}

void MessageContent::Forget() {
  std::lock_guard lock(mutex_);
  bytes_.reset();
  headers_.reset();
  mime_.reset();
}

MimeText& MessageContent::ParsedLocked() {
  if (!mime_) {
    const ContentText& bytes = BytesLocked();
    if (bytes.error != 0 || !bytes.text) {
      mime_ = MimeText{};
      mime_->error = bytes.error;
    } else {
      mime_ = MimeTextOf(*bytes.text, sizeLimit_);
    }
    bytes_.reset();  // read again should the texts be asked for once more
  }
  return *mime_;
}

}  // namespace mapi
