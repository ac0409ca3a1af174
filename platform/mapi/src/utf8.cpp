/*
 * Decodes, checks, repairs and encodes UTF-8. The readers share one decoder that takes a sequence
 * from the front of a view and returns its length, which the caller then drops before going on. A
 * length of 0 makes DecodeUtf8 and IsValidUtf8 give up, while MakeValidUtf8 substitutes a
 * character and continues.
 */
#include "utf8.h"

#include <cstdint>
#include <cstring>

namespace mapi {
namespace {

// The length of the valid sequence at the start of `text` and its code point; 0 when the
// sequence is not valid.
std::size_t DecodeOne(std::string_view text, char32_t* codePoint) {
  // Reads the first byte unchecked, so callers must not pass an empty view.
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 1;
  char32_t c = lead;
  char32_t minimum = 0;
  if (lead >= 0x80) {
    if ((lead & 0xE0) == 0xC0) {
      length = 2;
      c = lead & 0x1Fu;
      minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      c = lead & 0x0Fu;
      minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      c = lead & 0x07u;
      minimum = 0x10000;
    } else {
      // A continuation byte (0x80 to 0xBF) or a byte from 0xF8 up cannot start a sequence.
      return 0;
    }
  }
  if (text.size() < length) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[k]);
    if ((next & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    c = (c << 6) | (next & 0x3Fu);
  }
  // The minimum rejects overlong forms: C0 80 decodes to 0, below the 0x80 that two bytes must
  // reach.
  if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  *codePoint = c;
  return length;
}

// `text` without its leading run of ASCII, most of a mail's text, passed over eight bytes at a
// time.
std::string_view SkipAscii(std::string_view text) {
  while (text.size() >= 8) {
    std::uint64_t word;
    // Copied rather than read through a cast pointer, because the text may start at any alignment.
    std::memcpy(&word, text.data(), sizeof word);
    // Tests the top bit of all eight bytes at once, so byte order does not matter; the loop below
    // then finds the exact byte.
    if ((word & 0x8080808080808080u) != 0) break;
    text.remove_prefix(8);
  }
  while (!text.empty() && static_cast<unsigned char>(text.front()) < 0x80) text.remove_prefix(1);
  return text;
}

}  // namespace

std::optional<std::u32string> DecodeUtf8(std::string_view text) {
  std::u32string out;
  while (!text.empty()) {
    char32_t c = 0;
    const std::size_t length = DecodeOne(text, &c);
    if (length == 0) return std::nullopt;
    out += c;
    text.remove_prefix(length);
  }
  return out;
}

bool IsAscii(std::string_view text) { return SkipAscii(text).empty(); }

bool IsValidUtf8(std::string_view text) {
  while (!text.empty()) {
    text = SkipAscii(text);
    if (text.empty()) break;
    char32_t c = 0;
    const std::size_t length = DecodeOne(text, &c);
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

// Does not check c, so callers must pass a real code point. U+FFFD takes the three-byte branch and
// becomes EF BF BD.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string MakeValidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    char32_t c = 0;
    std::size_t length = DecodeOne(text, &c);
    if (length == 0) {
      AppendUtf8(out, 0xFFFD);
      // Skips a single byte so that the next one is tried as a new start: E2 41 becomes U+FFFD
      // followed by "A".
      length = 1;
    } else {
      out.append(text.substr(0, length));
    }
    text.remove_prefix(length);
  }
  return out;
}

}  // namespace mapi
