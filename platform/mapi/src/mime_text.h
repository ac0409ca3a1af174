// The text of a message file: its header block as stored, its subject and its body.
//
// Mail comes from outside: any bytes at all must give some answer (often "absent"), never a
// crash. Text is handed out as UTF-8.
#ifndef PLATFORM_MAPI_MIME_TEXT_H
#define PLATFORM_MAPI_MIME_TEXT_H

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace mapi {

// The header block of the message file open as `fd`, read from the file's start: every byte
// up to the empty line that ends the headers, line ends as the file has them, including the
// line end of the last header line but not the empty line; the whole file when no empty line
// comes. Nothing when the block is empty. A block longer than `limit` bytes comes back as its
// first `limit` + 1 bytes, so that the caller can tell it is too long without reading it all.
// A file that cannot be read gives nothing, and its errno in `*error` when that is given.
std::optional<std::string> ReadHeaderBlock(int fd, std::size_t limit, int* error = nullptr);

// How many of a message file's first bytes HeaderBlockOf and MimeTextOf need to answer for
// the whole file with the limit `limit`: the header block's cut at `limit` + 1 bytes is told
// from an empty line (at most two bytes) that begins at `limit`.
constexpr std::size_t MessageBytesNeeded(std::size_t limit) {
  return limit > static_cast<std::size_t>(-1) - 2 ? limit : limit + 2;
}

// ReadHeaderBlock on a file whose first bytes are `bytes` (MessageBytesNeeded(limit) of them,
// or the whole file when it is shorter).
std::optional<std::string> HeaderBlockOf(std::string_view bytes, std::size_t limit);

struct MimeText {
  std::optional<std::string> subject;  // the Subject header, encoded words decoded
  std::optional<std::string> body;     // see ReadMimeText
  // The errno when the file could not be read (ELIBACC: its HTML body, for want of the HTML
  // reader's library); subject and body are then absent.
  int error = 0;
};

// Parses the first `limit` bytes of the message file open as `fd` (from its start) with GMime,
// read at once into memory: a larger message gives what its first `limit` bytes alone would
// give, and costs no more. The body is the text of the first text/plain part that is not an
// attachment, transfer encoding and charset decoded; without one, the text of the first such
// text/html part (HtmlToText); else absent. Parts of attached messages are not looked at. The
// headers and the structure are read with their zero bytes left out (a zero byte in a
// boundary line or a header hides nothing); in the body, decoded, every zero byte is a blank.
// The body is cut to `limit` - 1 bytes (between two characters) when charset conversion made
// it longer.
MimeText ReadMimeText(int fd, std::size_t limit);

// ReadMimeText on a file whose first bytes are `bytes` (at least `limit` of them, or the whole
// file when it is shorter); error is 0 unless the HTML reader cannot be loaded.
MimeText MimeTextOf(std::string_view bytes, std::size_t limit);

// MimeTextOf as GMime's parse of the whole message gives it. MimeTextOf parses most messages
// faster, as their top part with only the header fields the text needs, and must give exactly
// this for every input: the MIME text fuzzer holds one against the other.
MimeText MimeTextOfWholeMessage(std::string_view bytes, std::size_t limit);

// `bytes` in the character set `charset` (null or empty: US-ASCII) as UTF-8. Bytes that do not
// fit the character set are read as UTF-8 when they are valid UTF-8, else as Windows-1252, and
// ISO-8859-1 as the last resort.
std::string ConvertToUtf8(std::string bytes, const char* charset);

}  // namespace mapi

#endif  // PLATFORM_MAPI_MIME_TEXT_H
