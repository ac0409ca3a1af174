#include "message_text.h"

#include <sys/mman.h>

#include <cerrno>

#include "util/file_descriptor.h"
#include "util/file_io.h"

namespace mapi {

MessageText ReadMessageText(const std::string& bytes, std::size_t limit) {
  MessageText text;
  // The readers take a file; an anonymous one in memory spares a second parser for strings.
  util::FileDescriptor memory(::memfd_create("corvane-message", MFD_CLOEXEC));
  if (!memory) {
    text.mime.error = errno;
    return text;
  }
  if (const int error = util::WriteAll(memory.Get(), bytes)) {
    text.mime.error = error;
    return text;
  }
  text.headers = ReadHeaderBlock(memory.Get(), limit);
  text.mime = ReadMimeText(memory.Get(), limit);
  return text;
}

}  // namespace mapi
