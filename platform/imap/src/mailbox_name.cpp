/*
 * Converts mailbox names between UTF-8 and the modified UTF-7 of IMAP: printable ASCII stands for
 * itself, '&' is written "&-", and other characters go as base64 of their UTF-16 units between '&'
 * and '-'. Decoding takes only the spelling that encoding would produce, so a decoded name encodes
 * back to the same bytes. Both directions return nothing on invalid input.
 */
#include "platform/imap/mailbox_name.h"

#include <cstdint>
#include <vector>

namespace imap {
namespace {

// A comma stands where ordinary base64 has a slash, which many servers use as the hierarchy
// delimiter.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+,";

int SextetOf(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == ',') return 63;
  return -1;
}

bool IsPrintable(uint32_t c) { return c >= 0x20 && c <= 0x7e; }

void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xc0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xe0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  }
}

// Appends the UTF-8 form of the base64 run `run` (between '&' and '-'); false when invalid.
bool DecodeRun(std::string_view run, std::string& out) {
  // Holds the bit_count bits not yet used. For "APw" the sextets 0, 15 and 48 make the 18 bits
  // 0x3f0: the upper 16 are 0xfc, which is ü, and the 2 left over are zero padding.
  uint32_t bits = 0;
  int bit_count = 0;
  uint32_t high_surrogate = 0;
  for (char c : run) {
    int sextet = SextetOf(c);
    if (sextet < 0) return false;
    bits = (bits << 6) | static_cast<uint32_t>(sextet);
    bit_count += 6;
    if (bit_count < 16) continue;
    bit_count -= 16;
    uint32_t unit = (bits >> bit_count) & 0xffff;
    bits &= (1u << bit_count) - 1;
    // The first half of a surrogate pair waits for its second: 0xd83d and 0xde00 give 0x10000 +
    // (0x3d << 10) + 0x200 = 0x1f600.
    if (high_surrogate != 0) {
      if (unit < 0xdc00 || unit > 0xdfff) return false;
      AppendUtf8(out, 0x10000 + ((high_surrogate - 0xd800) << 10) + (unit - 0xdc00));
      high_surrogate = 0;
    } else if (unit >= 0xd800 && unit <= 0xdbff) {
      high_surrogate = unit;
    } else if ((unit >= 0xdc00 && unit <= 0xdfff) || IsPrintable(unit)) {
      // A second half without a first is invalid, and a printable character in a run would be
      // another spelling of one that stands for itself.
      return false;
    } else {
      AppendUtf8(out, unit);
    }
  }
  // Refuses half a surrogate pair, a surplus sextet (6 bits or more left) and padding that is not
  // zero.
  return high_surrogate == 0 && bit_count < 6 && bits == 0;
}

// The code points of `text`, or nothing when it is not UTF-8 (overlong forms and surrogates
// included).
std::optional<std::vector<uint32_t>> CodePoints(std::string_view text) {
  std::vector<uint32_t> points;
  for (std::size_t i = 0; i < text.size();) {
    auto byte = static_cast<unsigned char>(text[i]);
    int length = byte < 0x80           ? 1
                 : (byte >> 5) == 0x6  ? 2
                 : (byte >> 4) == 0xe  ? 3
                 : (byte >> 3) == 0x1e ? 4
                                       : 0;
    if (length == 0 || i + static_cast<std::size_t>(length) > text.size()) return std::nullopt;
    // A lead byte carries 7 - length bits: for 0xc3 the length is 2, the mask 0x7f >> 2 = 0x1f,
    // and 3 remains.
    uint32_t c = length == 1 ? byte : byte & (0x7fu >> length);
    for (int k = 1; k < length; ++k) {
      auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((next & 0xc0) != 0x80) return std::nullopt;
      c = (c << 6) | (next & 0x3fu);
    }
    // Indexed by length, the smallest code point that needs so many bytes; 0xc0 0x80 would give 0,
    // below 0x80, and is refused.
    static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kSmallest[length] || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) return std::nullopt;
    points.push_back(c);
    i += static_cast<std::size_t>(length);
  }
  return points;
}

// Writes UTF-16 units as one run. Fewer than 6 bits are carried from one unit to the next, so the
// shift by 16 cannot overflow.
void EncodeRun(const std::vector<uint32_t>& units, std::string& out) {
  out += '&';
  uint32_t bits = 0;
  int bit_count = 0;
  for (uint32_t unit : units) {
    bits = (bits << 16) | unit;
    bit_count += 16;
    while (bit_count >= 6) {
      bit_count -= 6;
      out += kAlphabet[(bits >> bit_count) & 0x3f];
    }
    bits &= (1u << bit_count) - 1;
  }
  // Fills the last sextet with zeros: 0xfc has given 'A' and 'P' and leaves 1100, which becomes
  // 110000 = 48, 'w'.
  if (bit_count > 0) out += kAlphabet[(bits << (6 - bit_count)) & 0x3f];
  out += '-';
}

}  // namespace

std::optional<std::string> DecodeMailboxName(std::string_view name) {
  std::string out;
  bool after_run = false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    auto c = static_cast<unsigned char>(name[i]);
    if (!IsPrintable(c)) return std::nullopt;
    if (c != '&') {
      out += static_cast<char>(c);
      after_run = false;
      continue;
    }
    std::size_t end = name.find('-', i + 1);
    if (end == std::string_view::npos) return std::nullopt;
    if (end == i + 1) {
      out += '&';
      after_run = false;
    } else {
      // Two runs in a row are written as one: accepting them would give one text two names,
      // and a folder found by its decoded name would then be two folders.
      if (after_run || !DecodeRun(name.substr(i + 1, end - i - 1), out)) return std::nullopt;
      after_run = true;
    }
    // The loop's own ++i then steps over the closing '-'.
    i = end;
  }
  return out;
}

std::optional<std::string> EncodeMailboxName(std::string_view text) {
  std::optional<std::vector<uint32_t>> points = CodePoints(text);
  if (!points) return std::nullopt;
  std::string out;
  std::vector<uint32_t> run;
  for (uint32_t c : *points) {
    if (IsPrintable(c)) {
      // The pending run goes out first to keep the order; gathering neighbours in one run is also
      // what DecodeMailboxName demands.
      if (!run.empty()) EncodeRun(run, out);
      run.clear();
      out += c == '&' ? std::string("&-") : std::string(1, static_cast<char>(c));
    } else if (c >= 0x10000) {
      run.push_back(0xd800 + ((c - 0x10000) >> 10));
      run.push_back(0xdc00 + ((c - 0x10000) & 0x3ff));
    } else {
      run.push_back(c);
    }
  }
  if (!run.empty()) EncodeRun(run, out);
  return out;
}

}  // namespace imap
