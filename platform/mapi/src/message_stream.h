// The stream GMime parses a message file from.
#ifndef PLATFORM_MAPI_MESSAGE_STREAM_H
#define PLATFORM_MAPI_MESSAGE_STREAM_H

#include <gmime/gmime.h>

#include <cstddef>

namespace mapi {

// A GMime stream over the first `limit` bytes of the file open as `fd`, from its start; the
// stream takes `fd` over and closes it when it is released (g_object_unref). Reading from the
// file as it goes, it never holds the file in memory, and a message far larger than `limit`
// costs no more than its first `limit` bytes.
//
// The stream reads as if the file had no zero bytes: GMime keeps header values as C strings,
// which would end at a zero byte, and matches boundary lines byte for byte, so that a zero
// byte anywhere in a header or a boundary line would hide what follows it. A part's content
// (a substream, which the caller decodes before it looks for zero bytes) is the file's own
// bytes, zero bytes included: they may belong to its characters (UTF-16) or its data.
GMimeStream* NewMessageStream(int fd, std::size_t limit);

// The errno of the first read of the file that failed, on a stream from NewMessageStream (its
// substreams not included); 0 when none did.
int MessageStreamReadError(GMimeStream* stream);

// Turns every zero byte of the `size` bytes at `data` into a blank.
void BlankZeroBytes(char* data, std::size_t size);

}  // namespace mapi

#endif  // PLATFORM_MAPI_MESSAGE_STREAM_H
