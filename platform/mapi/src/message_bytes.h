// The first bytes of a message file, read once into one buffer.
#ifndef PLATFORM_MAPI_MESSAGE_BYTES_H
#define PLATFORM_MAPI_MESSAGE_BYTES_H

#include <cstddef>
#include <string>

namespace mapi {

// Reads the first `most` bytes of the file open as `fd` (from its start, whatever its offset;
// all of them when it is shorter) into `*bytes`. `sizeHint` is the file's size as a stat of it
// gave: the buffer is made that size plus one, so that a file that kept its size is read in
// one read, whose coming back short says that the end was reached. A file that grew since is
// read on, the buffer doubled, up to `most`; one that shrank is read to its new end. Returns 0,
// or the errno of the read that failed (`*bytes` then holds nothing).
int ReadMessageBytes(int fd, std::size_t sizeHint, std::size_t most, std::string* bytes);

// The same, with the size from fstat.
int ReadMessageBytes(int fd, std::size_t most, std::string* bytes);

}  // namespace mapi

#endif  // PLATFORM_MAPI_MESSAGE_BYTES_H
