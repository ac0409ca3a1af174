// The stream GMime parses a message from.
#ifndef PLATFORM_MAPI_MESSAGE_STREAM_H
#define PLATFORM_MAPI_MESSAGE_STREAM_H

#include <gmime/gmime.h>

#include <cstddef>
#include <string_view>
#include <vector>

namespace mapi {

// A GMime stream over the message's bytes `bytes`, which are not copied: they must outlive the
// stream and every substream GMime makes of it (that is, the parse and what it made).
//
// The stream reads as if the bytes had no zero bytes: GMime keeps header values as C strings,
// which would end at a zero byte, and matches boundary lines byte for byte, so that a zero
// byte anywhere in a header or a boundary line would hide what follows it. A part's content
// (a substream, which the caller decodes before it looks for zero bytes) is the message's own
// bytes, zero bytes included: they may belong to its characters (UTF-16) or its data.
//
// The stream also reads as if the runs of bytes `leftOut` (in order, apart, within `bytes`)
// were not there: the header lines that the parse need not see, say.
struct ByteRange {
  std::size_t offset;
  std::size_t size;
};
GMimeStream* NewMessageStream(std::string_view bytes, const std::vector<ByteRange>& leftOut = {});

// Turns every zero byte of the `size` bytes at `data` into a blank.
void BlankZeroBytes(char* data, std::size_t size);

}  // namespace mapi

#endif  // PLATFORM_MAPI_MESSAGE_STREAM_H
