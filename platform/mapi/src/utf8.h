// UTF-8 checks and conversions shared by folder names and message text.
#ifndef PLATFORM_MAPI_UTF8_H
#define PLATFORM_MAPI_UTF8_H

#include <optional>
#include <string>
#include <string_view>

namespace mapi {

// The code points of `text`, or nothing when it is not valid UTF-8 (overlong forms and
// surrogates are not valid; zero bytes are).
std::optional<std::u32string> DecodeUtf8(std::string_view text);

bool IsValidUtf8(std::string_view text);

// Whether every byte of `text` is below 0x80.
bool IsAscii(std::string_view text);

void AppendUtf8(std::string& out, char32_t c);

// `text` with every byte that is not part of a valid UTF-8 sequence replaced by U+FFFD.
std::string MakeValidUtf8(std::string_view text);

}  // namespace mapi

#endif  // PLATFORM_MAPI_UTF8_H
