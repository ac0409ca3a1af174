#include "message_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

namespace mapi {
namespace {

// The bytes seen through the stream: all of them, or all but some runs left out (the zero
// bytes, and what the caller leaves out). Offsets are of the message's bytes, positions of
// what the stream reads.
struct View {
  const char* data;
  gint64 size;
  std::vector<ByteRange> skipped;  // left out, in order and apart; none: all kept
  gint64 skippedBytes = 0;

  // The offset of the byte read at `position`; `size` when the view is shorter.
  gint64 OffsetOf(gint64 position) const {
    gint64 offset = position;
    for (const ByteRange& skip : skipped) {
      if (static_cast<gint64>(skip.offset) > offset) break;
      offset += static_cast<gint64>(skip.size);  // each run at or before it moves it further
    }
    return std::min(offset, size);
  }

  // Copies up to `length` bytes of the view from the offset `*offset` on into `buffer`,
  // advancing `*offset` past the bytes they came from; the count copied, 0 at the end.
  gint64 Read(gint64* offset, char* buffer, gint64 length) const {
    // The first run left out that does not end at or before the offset.
    auto next = std::upper_bound(skipped.begin(), skipped.end(), *offset,
                                 [](gint64 at, const ByteRange& skip) {
                                   return at < static_cast<gint64>(skip.offset + skip.size);
                                 });
    gint64 copied = 0;
    while (copied < length && *offset < size) {
      if (next != skipped.end() && static_cast<gint64>(next->offset) <= *offset) {
        *offset = static_cast<gint64>(next->offset + next->size);
        ++next;
        continue;
      }
      const gint64 runEnd = next != skipped.end() ? static_cast<gint64>(next->offset) : size;
      const gint64 count = std::min(length - copied, runEnd - *offset);
      std::memcpy(buffer + copied, data + *offset, static_cast<std::size_t>(count));
      copied += count;
      *offset += count;
    }
    return copied;
  }

  gint64 Length() const { return size - skippedBytes; }
};

struct MessageStream {
  GMimeStream parent;
  View* view;
  gint64 offset;  // where the byte at the stream's position is; -1: not known
};

struct MessageStreamClass {
  GMimeStreamClass parent;
};

GObjectClass* parentClass = nullptr;

MessageStream* Of(GMimeStream* stream) { return reinterpret_cast<MessageStream*>(stream); }

GMimeStream* NewStream(View view, gint64 start, gint64 end);

ssize_t StreamRead(GMimeStream* stream, char* buffer, size_t length) {
  MessageStream* self = Of(stream);
  if (self->view == nullptr) {
    errno = EBADF;
    return -1;
  }
  gint64 wanted = static_cast<gint64>(std::min<size_t>(length, G_MAXSSIZE));
  if (stream->bound_end != -1) {
    if (stream->position >= stream->bound_end) return 0;
    wanted = std::min(wanted, stream->bound_end - stream->position);
  }
  if (self->offset < 0) self->offset = self->view->OffsetOf(stream->position);
  const gint64 got = self->view->Read(&self->offset, buffer, wanted);
  stream->position += got;
  return static_cast<ssize_t>(got);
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

gint64 StreamLength(GMimeStream* stream) {
  if (stream->bound_end != -1) return stream->bound_end - stream->bound_start;
  if (Of(stream)->view == nullptr) return -1;
  return Of(stream)->view->Length() - stream->bound_start;
}

gboolean StreamEos(GMimeStream* stream) {
  if (Of(stream)->view == nullptr) return TRUE;
  const gint64 end = stream->bound_end != -1 ? stream->bound_end : Of(stream)->view->Length();
  return stream->position >= end;
}

int StreamReset(GMimeStream* stream) {
  stream->position = stream->bound_start;
  Of(stream)->offset = -1;
  return 0;
}

gint64 StreamSeek(GMimeStream* stream, gint64 offset, GMimeSeekWhence whence) {
  gint64 position = offset;
  if (whence == GMIME_STREAM_SEEK_CUR) position = stream->position + offset;
  if (whence == GMIME_STREAM_SEEK_END) {
    const gint64 length = StreamLength(stream);
    if (length < 0) return -1;
    position = stream->bound_start + length + offset;
  }
  if (position < stream->bound_start || (stream->bound_end != -1 && position > stream->bound_end)) {
    errno = EINVAL;
    return -1;
  }
  stream->position = position;
  Of(stream)->offset = -1;
  return position;
}

gint64 StreamTell(GMimeStream* stream) { return stream->position; }

// A part's content: the message's own bytes from just after the view's byte before `start`
// to the view's byte at `end`, zero bytes and all (those at the start of its first line and
// at the end of its last one included).
GMimeStream* StreamSubstream(GMimeStream* stream, gint64 start, gint64 end) {
  const View* view = Of(stream)->view;
  if (view == nullptr) return nullptr;
  const gint64 to = end == -1 ? view->size : view->OffsetOf(end);
  const gint64 from = std::min(start > 0 ? view->OffsetOf(start - 1) + 1 : 0, to);
  // GMime keeps the parent alive as long as the substream, and the caller the bytes.
  return NewStream(View{view->data, view->size, {}, 0}, from, to);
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
    type = g_type_register_static_simple(
        GMIME_TYPE_STREAM, "CorvaneMessageStream", sizeof(MessageStreamClass), InitializeClass,
        sizeof(MessageStream), nullptr, static_cast<GTypeFlags>(0));
  });
  return type;
}

GMimeStream* NewStream(View view, gint64 start, gint64 end) {
  auto* self = static_cast<MessageStream*>(g_object_new(MessageStreamType(), nullptr));
  self->view = new View(std::move(view));
  self->offset = -1;
  auto* stream = reinterpret_cast<GMimeStream*>(self);
  g_mime_stream_construct(stream, start, end);
  return stream;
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

GMimeStream* NewMessageStream(std::string_view bytes, const std::vector<ByteRange>& leftOut) {
  View view{bytes.data(), static_cast<gint64>(bytes.size()), {}};
  auto range = leftOut.begin();
  const auto addUpTo = [&](std::size_t offset) {  // the ranges that begin before `offset`
    for (; range != leftOut.end() && range->offset < offset; ++range) {
      view.skipped.push_back(*range);
    }
  };
  for (const char *zero = bytes.data(), *const end = bytes.data() + bytes.size();
       (zero = static_cast<const char*>(
            std::memchr(zero, 0, static_cast<std::size_t>(end - zero)))) != nullptr;
       ++zero) {
    const auto offset = static_cast<std::size_t>(zero - bytes.data());
    addUpTo(offset + 1);
    const bool inRange =
        !view.skipped.empty() && offset < view.skipped.back().offset + view.skipped.back().size;
    if (!inRange) view.skipped.push_back(ByteRange{offset, 1});
  }
  addUpTo(bytes.size());
  for (const ByteRange& skip : view.skipped) view.skippedBytes += static_cast<gint64>(skip.size);
  return NewStream(std::move(view), 0, -1);
}

}  // namespace mapi
