#include "message_stream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

namespace mapi {
namespace {

// The file is indexed in blocks: for each, how many zero bytes come before it. Few entries
// for any file, and one block read to find where a position of the stream is in the file.
constexpr gint64 kBlockSize = 64 * 1024;

// The first `end` bytes of a file, as they read with their zero bytes left out: positions of
// this view map to offsets of the file.
class ZeroFreeView {
 public:
  ZeroFreeView(int fd, gint64 end) : fd_(fd), end_(end) {}
  ~ZeroFreeView() { ::close(fd_); }
  ZeroFreeView(const ZeroFreeView&) = delete;
  ZeroFreeView& operator=(const ZeroFreeView&) = delete;

  int fd() const { return fd_; }

  // The file offset of the byte at `position` of the view: the end of the file's bytes read
  // when the view is shorter. -1 when the file cannot be read.
  gint64 OffsetOf(gint64 position) {
    // The last block that starts at or before `position` in the view.
    while (!indexedToEnd_ && ViewStart(marks_.size() - 1) <= position) {
      if (!IndexNextBlock()) return -1;
    }
    std::size_t block = marks_.size() - 1;
    while (block > 0 && ViewStart(block) > position) --block;
    const gint64 offset = marks_[block].offset;
    if (indexedToEnd_ && block == marks_.size() - 1) return offset;  // at or past the end
    char buffer[kBlockSize];
    const ssize_t got = ReadFull(buffer, kBlockSize, offset);
    if (got < 0) return -1;
    gint64 remaining = position - ViewStart(block);
    for (ssize_t i = 0; i < got; ++i) {
      if (buffer[i] == '\0') continue;
      if (remaining-- == 0) return offset + i;
    }
    return offset + got;
  }

  // Reads the view's bytes from the file offset `*offset` on into `buffer`, advancing
  // `*offset` past the file bytes they came from: the count of view bytes, 0 at the end, -1
  // on failure.
  ssize_t Read(gint64* offset, char* buffer, std::size_t length) {
    while (*offset < end_) {
      const std::size_t wanted =
          static_cast<std::size_t>(std::min<gint64>(static_cast<gint64>(length), end_ - *offset));
      const ssize_t got = ReadFull(buffer, static_cast<gint64>(wanted), *offset);
      if (got <= 0) return got;
      *offset += got;
      char* const kept = std::remove(buffer, buffer + got, '\0');
      if (kept != buffer) return kept - buffer;
    }
    return 0;
  }

  // The number of bytes in the view.
  gint64 Length() {
    while (!indexedToEnd_) {
      if (!IndexNextBlock()) return -1;
    }
    return ViewStart(marks_.size() - 1);
  }

 private:
  struct Mark {
    gint64 offset;  // of the file, where a block starts (or the file's bytes end)
    gint64 zeros;   // zero bytes before it
  };

  gint64 ViewStart(std::size_t mark) const { return marks_[mark].offset - marks_[mark].zeros; }

  ssize_t ReadFull(char* buffer, gint64 length, gint64 offset) const {
    length = std::min(length, end_ - offset);
    gint64 done = 0;
    while (done < length) {
      const ssize_t got = ::pread(fd_, buffer + done, static_cast<std::size_t>(length - done),
                                  static_cast<off_t>(offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return -1;
      if (got == 0) break;
      done += got;
    }
    return static_cast<ssize_t>(done);
  }

  bool IndexNextBlock() {
    const Mark last = marks_.back();
    char buffer[kBlockSize];
    const ssize_t got = ReadFull(buffer, kBlockSize, last.offset);
    if (got < 0) return false;
    marks_.push_back({last.offset + got, last.zeros + std::count(buffer, buffer + got, '\0')});
    indexedToEnd_ = got < kBlockSize || last.offset + got >= end_;
    return true;
  }

  const int fd_;
  const gint64 end_;
  std::vector<Mark> marks_{{0, 0}};
  bool indexedToEnd_ = false;
};

struct MessageStream {
  GMimeStream parent;
  ZeroFreeView* view;
  gint64 offset;  // of the file, where the byte at the stream's position is; -1: not known
  gboolean eos;
  int readError;  // the errno of the first read of the file that failed; GMime's parser takes
                  // a failed read for the end of the file
};

struct MessageStreamClass {
  GMimeStreamClass parent;
};

GObjectClass* parentClass = nullptr;

MessageStream* Of(GMimeStream* stream) { return reinterpret_cast<MessageStream*>(stream); }

ssize_t StreamRead(GMimeStream* stream, char* buffer, size_t length) {
  MessageStream* self = Of(stream);
  if (self->view == nullptr) {
    errno = EBADF;
    return -1;
  }
  if (stream->bound_end != -1) {
    if (stream->position >= stream->bound_end) return 0;
    length = static_cast<size_t>(
        std::min<gint64>(static_cast<gint64>(length), stream->bound_end - stream->position));
  }
  const auto failed = [self] {
    if (self->readError == 0) self->readError = errno != 0 ? errno : EIO;
    return -1;
  };
  if (self->offset < 0) self->offset = self->view->OffsetOf(stream->position);
  if (self->offset < 0) return failed();
  const ssize_t got = self->view->Read(&self->offset, buffer, length);
  if (got < 0) return failed();
  if (got > 0) stream->position += got;
  if (got == 0) self->eos = TRUE;
  return got;
}

ssize_t StreamWrite(GMimeStream*, const char*, size_t) {
  errno = EBADF;
  return -1;
}

int StreamFlush(GMimeStream*) { return 0; }

int StreamClose(GMimeStream* stream) {
  MessageStream* self = Of(stream);
  delete self->view;
  self->view = nullptr;
  return 0;
}

gboolean StreamEos(GMimeStream* stream) {
  return Of(stream)->eos ||
         (stream->bound_end != -1 && stream->position >= stream->bound_end);
}

int StreamReset(GMimeStream* stream) {
  stream->position = stream->bound_start;
  Of(stream)->offset = -1;
  Of(stream)->eos = FALSE;
  return 0;
}

gint64 StreamLength(GMimeStream* stream) {
  if (stream->bound_end != -1) return stream->bound_end - stream->bound_start;
  if (Of(stream)->view == nullptr) return -1;
  const gint64 length = Of(stream)->view->Length();
  return length < 0 ? -1 : length - stream->bound_start;
}

gint64 StreamSeek(GMimeStream* stream, gint64 offset, GMimeSeekWhence whence) {
  gint64 position = offset;
  if (whence == GMIME_STREAM_SEEK_CUR) position = stream->position + offset;
  if (whence == GMIME_STREAM_SEEK_END) {
    const gint64 length = StreamLength(stream);
    if (length < 0) return -1;
    position = stream->bound_start + length + offset;
  }
  if (position < stream->bound_start ||
      (stream->bound_end != -1 && position > stream->bound_end)) {
    errno = EINVAL;
    return -1;
  }
  stream->position = position;
  Of(stream)->offset = -1;
  Of(stream)->eos = FALSE;
  return position;
}

gint64 StreamTell(GMimeStream* stream) { return stream->position; }

// A part's content: the file's own bytes from just after the view's byte before `start` to
// the view's byte at `end`, zero bytes and all (those at the start of its first line and at
// the end of its last one included).
GMimeStream* StreamSubstream(GMimeStream* stream, gint64 start, gint64 end) {
  ZeroFreeView* view = Of(stream)->view;
  if (view == nullptr) return nullptr;
  const gint64 to = view->OffsetOf(end == -1 ? std::numeric_limits<gint64>::max() : end);
  const gint64 before = start > 0 ? view->OffsetOf(start - 1) : -1;
  if (to < 0 || (start > 0 && before < 0)) return nullptr;
  const gint64 from = std::min(before + 1, to);
  GMimeStream* content = g_mime_stream_fs_new_with_bounds(view->fd(), from, to);
  g_mime_stream_fs_set_owner(reinterpret_cast<GMimeStreamFs*>(content), FALSE);
  return content;  // GMime keeps this stream, and so the file, alive as long as it
}

void Finalize(GObject* object) {
  StreamClose(reinterpret_cast<GMimeStream*>(object));
  parentClass->finalize(object);
}

void InitializeClass(gpointer klass, gpointer /*data*/) {
  parentClass = static_cast<GObjectClass*>(g_type_class_peek_parent(klass));
  G_OBJECT_CLASS(klass)->finalize = Finalize;
  auto* streamClass = static_cast<GMimeStreamClass*>(klass);
  streamClass->read = StreamRead;
  streamClass->write = StreamWrite;
  streamClass->flush = StreamFlush;
  streamClass->close = StreamClose;
  streamClass->eos = StreamEos;
  streamClass->reset = StreamReset;
  streamClass->seek = StreamSeek;
  streamClass->tell = StreamTell;
  streamClass->length = StreamLength;
  streamClass->substream = StreamSubstream;
}

GType MessageStreamType() {
  static GType type = 0;
  static std::once_flag once;
  std::call_once(once, [] {
    type = g_type_register_static_simple(GMIME_TYPE_STREAM, "CorvaneMessageStream",
                                         sizeof(MessageStreamClass), InitializeClass,
                                         sizeof(MessageStream), nullptr,
                                         static_cast<GTypeFlags>(0));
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
  auto* self = static_cast<MessageStream*>(g_object_new(MessageStreamType(), nullptr));
  const gint64 end = static_cast<gint64>(
      std::min<std::size_t>(limit, static_cast<std::size_t>(std::numeric_limits<gint64>::max())));
  self->view = new ZeroFreeView(fd, end);
  self->offset = 0;
  self->eos = FALSE;
  self->readError = 0;
  auto* stream = reinterpret_cast<GMimeStream*>(self);
  g_mime_stream_construct(stream, 0, -1);
  return stream;
}

int MessageStreamReadError(GMimeStream* stream) { return Of(stream)->readError; }

}  // namespace mapi
