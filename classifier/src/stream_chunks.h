// Reads an input stream to its end in large chunks.
//
// The classifier's contract is a byte-at-a-time read to the end of the stream; reading through
// the stream buffer in chunks gives the same bytes and leaves the stream in the same state
// (end of file and failed), at a fraction of the cost.
#ifndef QUASTOR_STREAM_CHUNKS_H
#define QUASTOR_STREAM_CHUNKS_H

#include <cstddef>
#include <ios>
#include <istream>

namespace quastor {

inline constexpr std::size_t kStreamChunkSize = 32 * 1024;

// Calls consume(const char* data, std::size_t size) for each chunk of `in` until its end.
// Returns false, reading nothing, when `in` is not in a good state on entry. An exception from
// the stream buffer ends the reading with the stream's badbit set, as a failed read would;
// exceptions from `consume` propagate.
template <typename Consume>
bool ReadStreamInChunks(std::istream& in, Consume&& consume) {
  if (!in.good()) return false;
  std::istream::sentry ready(in, /*noskipws=*/true);
  if (!ready) return true;
  std::streambuf* buffer = in.rdbuf();
  char chunk[kStreamChunkSize];
  for (;;) {
    std::streamsize got = 0;
    try {
      got = buffer->sgetn(chunk, static_cast<std::streamsize>(sizeof chunk));
    } catch (...) {
      in.setstate(std::ios_base::badbit);  // throws only if the caller asked for that
      return true;
    }
    if (got <= 0) break;
    consume(static_cast<const char*>(chunk), static_cast<std::size_t>(got));
  }
  in.setstate(std::ios_base::eofbit | std::ios_base::failbit);
  return true;
}

}  // namespace quastor

#endif  // QUASTOR_STREAM_CHUNKS_H
