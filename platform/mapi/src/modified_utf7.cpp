/*
 * Converts mailbox names between UTF-8 and modified UTF-7. Decoding walks the encoded bytes and
 * hands each base64 run to DecodeRun; encoding gathers neighbouring characters that are not
 * printable ASCII as UTF-16 units and lets AppendRun write them as one run. The decoder also
 * refuses spellings the encoder would not produce, so that two different encoded names do not
 * decode to the same text.
 */
#include "modified_utf7.h"

#include <cstdint>
#include <vector>

#include "utf8.h"

namespace mapi {
namespace {

constexpr std::string_view kBase64 =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+,";

bool IsPrintableAscii(char32_t c) { return c >= 0x20 && c <= 0x7E; }

int Base64Value(char c) {
  const std::size_t at = kBase64.find(c);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// Decodes one base64 run (between '&' and '-') to UTF-8, or nothing when it is malformed.
std::optional<std::string> DecodeRun(std::string_view run) {
  std::vector<std::uint16_t> units;
  std::uint32_t bits = 0;
  int bitCount = 0;
  for (char c : run) {
    const int value = Base64Value(c);
    if (value < 0) return std::nullopt;
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    bitCount += 6;
    // Digits add six bits each and a unit leaves as soon as sixteen are there. For "AOk" the
    // values 0, 14 and 36 make 18 bits: the top sixteen are 0x00E9 (é), and two zero bits of
    // padding stay behind.
    if (bitCount >= 16) {
      bitCount -= 16;
      units.push_back(static_cast<std::uint16_t>(bits >> bitCount));
      bits &= (1u << bitCount) - 1;
    }
  }
  // Only the zero bits that pad the last code unit to a whole base64 digit may be left.
  if (bitCount >= 6 || bits != 0 || units.empty()) return std::nullopt;

  std::string out;
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 == units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) {
        return std::nullopt;
      }
      // Each surrogate carries ten bits: 0xD83D and 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 =
      // 0x1F600. The ++i consumes the low half, which would otherwise be refused as a stray on the
      // next pass.
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00u);
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return std::nullopt;
    } else if (IsPrintableAscii(c)) {
      return std::nullopt;  // printable ASCII always stands for itself
    }
    AppendUtf8(out, c);
  }
  return out;
}

void AppendRun(std::string& out, const std::vector<std::uint16_t>& units) {
  out += '&';
  std::uint32_t bits = 0;
  int bitCount = 0;
  for (std::uint16_t unit : units) {
    bits = (bits << 16) | unit;
    bitCount += 16;
    while (bitCount >= 6) {
      bitCount -= 6;
      out += kBase64[(bits >> bitCount) & 0x3F];
    }
    // Fewer than six bits are carried over, so the next 16-bit shift cannot overflow `bits`.
    bits &= (1u << bitCount) - 1;
  }
  // Left-over bits are padded with zeros on the right: 0x00E9 writes 'A' and 'O', and its last
  // four bits 1001 become 100100, which is 36 or 'k'.
  if (bitCount > 0) out += kBase64[(bits << (6 - bitCount)) & 0x3F];
  out += '-';
}

}  // namespace

std::optional<std::string> DecodeModifiedUtf7(std::string_view encoded) {
  std::string out;
  std::size_t i = 0;
  bool afterRun = false;
  while (i < encoded.size()) {
    const char c = encoded[i];
    if (!IsPrintableAscii(static_cast<unsigned char>(c))) return std::nullopt;
    if (c != '&') {
      out += c;
      afterRun = false;
      ++i;
      continue;
    }
    // '-' is not in the base64 alphabet, so the first one after '&' ends the run.
    const std::size_t end = encoded.find('-', i + 1);
    if (end == std::string_view::npos) return std::nullopt;
    if (end == i + 1) {
      out += '&';
      afterRun = false;
    } else {
      if (afterRun) return std::nullopt;  // two runs in a row are written as one
      std::optional<std::string> decoded = DecodeRun(encoded.substr(i + 1, end - i - 1));
      if (!decoded) return std::nullopt;
      out += *decoded;
      afterRun = true;
    }
    i = end + 1;
  }
  return out;
}

std::optional<std::string> EncodeModifiedUtf7(std::string_view text) {
  std::optional<std::u32string> codePoints = DecodeUtf8(text);
  if (!codePoints) return std::nullopt;
  std::string out;
  std::vector<std::uint16_t> run;
  for (char32_t c : *codePoints) {
    if (IsPrintableAscii(c)) {
      if (!run.empty()) {
        // The pending run comes before this character in the text, so it must be written first.
        AppendRun(out, run);
        run.clear();
      }
      if (c == '&') {
        out += "&-";
      } else {
        out += static_cast<char>(c);
      }
    } else if (c >= 0x10000) {
      // The reverse of the joining in DecodeRun: 0x1F600 leaves the offset 0xF600, which splits
      // into 0xD83D and 0xDE00.
      const char32_t offset = c - 0x10000;
      run.push_back(static_cast<std::uint16_t>(0xD800 + (offset >> 10)));
      run.push_back(static_cast<std::uint16_t>(0xDC00 + (offset & 0x3FF)));
    } else {
      run.push_back(static_cast<std::uint16_t>(c));
    }
  }
  // Text that ends in a non-ASCII character still has its run pending here.
  if (!run.empty()) AppendRun(out, run);
  return out;
}

}  // namespace mapi
