// The text of a message held in memory (as an IMAP server sends it), read exactly as a
// message file is (mime_text.h), so that both providers hand the classifier the same text.
#ifndef PLATFORM_MAPI_MESSAGE_TEXT_H
#define PLATFORM_MAPI_MESSAGE_TEXT_H

#include <cstddef>
#include <optional>
#include <string>

#include "mime_text.h"
#include "provider_api.h"

namespace mapi {

struct MessageText {
  std::optional<std::string> headers;  // ReadHeaderBlock
  MimeText mime;                       // ReadMimeText; mime.error when memory ran out
};

// The texts of `bytes` with the size limit `limit` (as for a file).
MAPI_PROVIDER_API MessageText ReadMessageText(const std::string& bytes, std::size_t limit);

}  // namespace mapi

#endif  // PLATFORM_MAPI_MESSAGE_TEXT_H
