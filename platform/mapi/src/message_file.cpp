/*
 * Presents one message file as an IMessage. OpenMessageFile checks the caller's descriptor and
 * gives a duplicate to a FileMessage, whose GetProps hands its FileMessageProperties to
 * GetPropsOf. Those derive the header block, subject and body from the file's first bytes on
 * demand and cache them, so the order of requests decides what must be read or parsed again. A
 * read failure is kept as an errno value, which GetLastError later turns into a message.
 */
#include "platform/mapi_message_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "com_object.h"
#include "message_bytes.h"
#include "mime_text.h"
#include "property_value.h"

namespace mapi {
namespace {

// The text of the file, read when first asked for and then kept (the body is handed over, as
// a store's message does).
class FileMessageProperties final : public PropertySource {
 public:
  FileMessageProperties(int fd, ULONG sizeLimit) : fd_(fd), sizeLimit_(sizeLimit) {}
  ~FileMessageProperties() override { ::close(fd_); }
  FileMessageProperties(const FileMessageProperties&) = delete;
  FileMessageProperties& operator=(const FileMessageProperties&) = delete;

  std::vector<ULONG> Tags() const override {
    return {PR_OBJECT_TYPE, PR_SUBJECT, PR_TRANSPORT_MESSAGE_HEADERS, PR_BODY};
  }

  Property Get(ULONG tag) override {
    switch (tag) {
      case PR_OBJECT_TYPE:
        return {tag, static_cast<LONG>(MAPI_MESSAGE)};
      case PR_SUBJECT:
        return Text(tag, Parsed().subject, Parsed().error);
      case PR_TRANSPORT_MESSAGE_HEADERS:
        if (!headers_) {
          const std::optional<std::string>& bytes = Bytes();
          // A later read overwrites bytesError_, so the kept headers carry their own copy of the
          // error.
          headersError_ = bytesError_;
          // The outer optional says that the headers were looked for, the inner one whether there
          // are any: a file that begins with an empty line has none, and is not searched again.
          headers_.emplace(bytes ? HeaderBlockOf(*bytes, sizeLimit_) : std::nullopt);
        }
        return Text(tag, *headers_, headersError_);
      case PR_BODY: {
        // The error is part of the parse, so it is copied before the reset. Asking for the subject
        // or the body after this parses anew.
        const int error = Parsed().error;
        std::optional<std::string> body = std::move(Parsed().body);
        mime_.reset();
        return Text(tag, std::move(body), error);
      }
      default:
        return Property::Error(tag, MAPI_E_NOT_FOUND);
    }
  }

  // readError_ stays, so that GetLastError can still explain a failure once the values are gone.
  void ReleaseCachedValues() override {
    bytes_.reset();
    headers_.reset();
    headersError_ = 0;
    mime_.reset();
  }

  int ReadError() const override { return readError_; }

 private:
  // An error comes before a missing text, so that an unreadable file is not reported as one
  // without a subject or body.
  Property Text(ULONG tag, std::optional<std::string> text, int error) {
    if (error != 0) {
      readError_ = error;
      return UnreadableText(tag, error);
    }
    if (!text) return Property::Error(tag, MAPI_E_NOT_FOUND);
    return {tag, std::move(*text)};
  }

  // The file's first bytes, read once for all the texts; nothing when the read failed.
  const std::optional<std::string>& Bytes() {
    if (!bytes_) {
      std::string bytes;
      bytesError_ = ReadMessageBytes(fd_, MessageBytesNeeded(sizeLimit_), &bytes);
      // Filled even after a failed read: the inner value is then absent, whereas an empty file
      // gives an empty string.
      bytes_.emplace();
      if (bytesError_ == 0) *bytes_ = std::move(bytes);
    }
    return *bytes_;
  }

  MimeText& Parsed() {
    if (!mime_) {
      const std::optional<std::string>& bytes = Bytes();
      if (bytes) {
        mime_ = MimeTextOf(*bytes, sizeLimit_);
      } else {
        mime_.emplace().error = bytesError_;
      }
      bytes_.reset();  // read again should the texts be asked for once more
    }
    return *mime_;
  }

  const int fd_;
  const ULONG sizeLimit_;
  std::optional<std::optional<std::string>> bytes_;
  int bytesError_ = 0;
  std::optional<std::optional<std::string>> headers_;
  int headersError_ = 0;
  std::optional<MimeText> mime_;
  int readError_ = 0;
};

class FileMessage final : public RefCounted<IMessage> {
 public:
  FileMessage(int fd, ULONG sizeLimit) : properties_(fd, sizeLimit), sizeLimit_(sizeLimit) {}

  HRESULT QueryInterface(REFIID riid, void** object) override {
    return QueryInterfaces<IMessage, IMAPIProp, IUnknown>(this, riid, object);
  }
  HRESULT GetProps(LPSPropTagArray tags, ULONG flags, ULONG* count, LPSPropValue* values) override {
    return GetPropsOf(properties_, tags, flags, sizeLimit_, count, values);
  }
  HRESULT GetLastError(HRESULT result, ULONG flags, LPMAPIERROR* error) override {
    if (error == nullptr) return MAPI_E_INVALID_PARAMETER;
    *error = nullptr;
    if ((flags & MAPI_UNICODE) != 0) return MAPI_E_BAD_CHARWIDTH;
    const int readError = properties_.ReadError();
    if (!FAILED(result) || result == MAPI_E_NOT_FOUND || readError == 0) return S_OK;
    char buffer[256];
    // This is the GNU strerror_r, whose result need not point into buffer, so the returned pointer
    // is what gets used.
    return NewMapiError(::strerror_r(readError, buffer, sizeof buffer), "message file", readError,
                        error);
  }
  // A file outside the store has no read flag to keep.
  HRESULT SetReadFlag(ULONG /*flags*/) override { return MAPI_E_NO_SUPPORT; }

 private:
  ~FileMessage() override = default;

  FileMessageProperties properties_;
  const ULONG sizeLimit_;
};

}  // namespace
}  // namespace mapi

HRESULT OpenMessageFile(int fd, IMessage** message, ULONG maxPropertySize) {
  if (message == nullptr) return MAPI_E_INVALID_PARAMETER;
  *message = nullptr;
  struct stat status {};
  if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    return MAPI_E_INVALID_PARAMETER;
  }
  const int accessMode = ::fcntl(fd, F_GETFL);
  // O_RDONLY is zero on Linux and cannot be tested as a bit, so write-only is ruled out instead;
  // O_RDWR passes.
  if (accessMode < 0 || (accessMode & O_ACCMODE) == O_WRONLY) return MAPI_E_INVALID_PARAMETER;
  // The message closes its own duplicate when destroyed; the caller keeps fd and may close it at
  // once.
  const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return MAPI_E_NOT_ENOUGH_MEMORY;
  *message = new mapi::FileMessage(own, maxPropertySize);
  return S_OK;
}
