// Modified UTF-7, the encoding of mailbox names that IMAP servers and Maildir++ folders use.
//
// Printable ASCII other than '&' stands for itself; '&' is written "&-"; every other run of
// characters is written as '&', the UTF-16 code units in modified base64 (',' instead of
// '/', no padding), and '-'.
#ifndef PLATFORM_MAPI_MODIFIED_UTF7_H
#define PLATFORM_MAPI_MODIFIED_UTF7_H

#include <optional>
#include <string>
#include <string_view>

namespace mapi {

// The UTF-8 text of `encoded`, or nothing when it is not valid modified UTF-7 (bad base64,
// an unterminated run, printable ASCII inside a run, broken surrogates, a leftover partial
// code unit, or a non-ASCII byte).
std::optional<std::string> DecodeModifiedUtf7(std::string_view encoded);

// The modified UTF-7 form of the UTF-8 text `text`, or nothing when `text` is not valid UTF-8.
std::optional<std::string> EncodeModifiedUtf7(std::string_view text);

}  // namespace mapi

#endif  // PLATFORM_MAPI_MODIFIED_UTF7_H
