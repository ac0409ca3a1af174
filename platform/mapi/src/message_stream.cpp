#include "message_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <mutex>

namespace mapi {
namespace {

using ReadFunction = ssize_t (*)(GMimeStream*, char*, size_t);

ReadFunction fileRead = nullptr;  // GMimeStreamFs's own read

// The instance: a GMimeStreamFs that remembers why a read failed, which GMime's parser takes
// for the end of the file.
struct MessageStream {
  GMimeStreamFs file;
  int readError;
};

ssize_t ReadWithBlanks(GMimeStream* stream, char* buffer, size_t length) {
  // At the stream's bound a read fails too, which is only the end of what is read.
  const bool atBound = stream->bound_end != -1 && stream->position >= stream->bound_end;
  const ssize_t got = fileRead(stream, buffer, length);
  if (got > 0) BlankZeroBytes(buffer, static_cast<std::size_t>(got));
  if (got < 0 && !atBound && errno != EINTR && errno != EAGAIN) {
    reinterpret_cast<MessageStream*>(stream)->readError = errno;
  }
  return got;
}

void InitializeClass(gpointer klass, gpointer /*data*/) {
  auto* streamClass = static_cast<GMimeStreamClass*>(klass);
  fileRead = streamClass->read;
  streamClass->read = ReadWithBlanks;
}

// A GMimeStreamFs whose reads turn zero bytes into blanks.
GType MessageStreamType() {
  static GType type = 0;
  static std::once_flag once;
  std::call_once(once, [] {
    type = g_type_register_static_simple(
        g_mime_stream_fs_get_type(), "CorvaneMessageStream", sizeof(GMimeStreamFsClass),
        InitializeClass, sizeof(MessageStream), nullptr, static_cast<GTypeFlags>(0));
  });
  return type;
}

}  // namespace

void BlankZeroBytes(char* data, std::size_t size) {
  // Zero bytes are rare: memchr passes over the bytes between them far faster than a loop.
  char* const end = data + size;
  char* zero = data;
  while ((zero = static_cast<char*>(std::memchr(zero, 0, static_cast<std::size_t>(end - zero)))) !=
         nullptr) {
    *zero++ = ' ';
  }
}

GMimeStream* NewMessageStream(int fd, std::size_t limit) {
  auto* own = static_cast<MessageStream*>(g_object_new(MessageStreamType(), nullptr));
  own->readError = 0;
  GMimeStreamFs* file = &own->file;
  file->owner = TRUE;
  file->eos = FALSE;
  file->fd = fd;
  auto* stream = reinterpret_cast<GMimeStream*>(file);
  const std::size_t end =
      std::min<std::size_t>(limit, static_cast<std::size_t>(std::numeric_limits<gint64>::max()));
  g_mime_stream_construct(stream, 0, static_cast<gint64>(end));
  return stream;
}

int MessageStreamReadError(GMimeStream* stream) {
  return reinterpret_cast<MessageStream*>(stream)->readError;
}

}  // namespace mapi
