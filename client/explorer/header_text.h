// Header fields of a message as a person reads them.
//
// Mail headers are 7-bit by the standard, but much mail carries 8-bit text without saying in
// which character set: such text is read as UTF-8 when it is valid UTF-8, else in the
// character set of the message's body (mail programs that write raw 8-bit headers write them in
// the body's set), else as Latin-1, which reads any byte. Encoded words (=?charset?B|Q?...?=)
// are decoded in their own character set. The result is always valid UTF-8.
#ifndef CLIENT_EXPLORER_HEADER_TEXT_H
#define CLIENT_EXPLORER_HEADER_TEXT_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The value of a header field as it should be shown; `bodyCharset` may be empty.
std::string DisplayHeaderText(std::string_view raw, std::string_view bodyCharset);

// The charset parameter of a Content-Type field value, lower case; empty when there is none.
std::string CharsetParameter(std::string_view contentType);

// The time a Date field gives, in seconds since 1970 UTC; nothing when it cannot be read.
// Reads RFC 5322 dates with their obsolete forms (two- and three-digit years, zone names,
// comments) and the asctime form some mailers write ("Fri Jun  7 17:40:40 2002"). A year
// below 1000 is one counted from 1900, as old mailers wrote "0102" for 2002.
std::optional<std::int64_t> ParseMessageDate(std::string_view text);

#endif  // CLIENT_EXPLORER_HEADER_TEXT_H
