/*
 * Derives the header block and the MIME text independently from the same bytes.
 */
#include "message_text.h"

namespace mapi {

MessageText ReadMessageText(const std::string& bytes, std::size_t limit) {
  MessageText text;
  text.headers = HeaderBlockOf(bytes, limit);
  text.mime = MimeTextOf(bytes, limit);
  return text;
}

}  // namespace mapi
