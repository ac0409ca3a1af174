/*
 * Packs a MoveClaim into a single file name and reads it back. ClaimFileName writes the prefix and
 * four comma-separated fields, escaping the target and its unique name. ParseClaimFileName splits
 * off the first three fields, undoes the escapes and validates the parts, giving nothing if any
 * step fails.
 */
#include "move_claim.h"

namespace mapi {
namespace {

// '%', ',' and '/' escaped as %XX, so that the fields of a claim name stay apart.
std::string EscapeField(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  for (char c : text) {
    if (c == '%' || c == ',' || c == '/') {
      const auto byte = static_cast<unsigned char>(c);
      escaped += '%';
      // High half first: ',' is 0x2C and becomes "%2C".
      escaped += kHex[byte >> 4];
      escaped += kHex[byte & 0xF];
    } else {
      escaped += c;
    }
  }
  return escaped;
}

std::optional<std::string> UnescapeField(std::string_view text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      plain += text[i];
      continue;
    }
    unsigned value = 0;
    for (std::size_t j = i + 1; j <= i + 2; ++j) {
      // An escape needs two digits, so text ending in "%2" is malformed; lower-case hex, which
      // EscapeField never writes, is refused as well.
      if (j >= text.size()) return std::nullopt;
      const char c = text[j];
      const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (digit < 0) return std::nullopt;
      value = value * 16 + static_cast<unsigned>(digit);
    }
    plain += static_cast<char>(value);
    i += 2;
  }
  return plain;
}

}  // namespace

std::string ClaimFileName(const MoveClaim& claim) {
  std::string name(kClaimPrefix);
  name += DirectoryName(claim.directory);
  name += ',';
  name += EscapeField(claim.target);
  name += ',';
  name += EscapeField(claim.targetUnique);
  name += ',';
  // The name can stay unescaped because it comes last: the parser takes all that follows the third
  // comma. Directory cur, target "a/b", no target unique name and name "1.x:2,S" give
  // "corvane-claim,cur,a%2Fb,,1.x:2,S".
  name += claim.name;
  return name;
}

std::optional<MoveClaim> ParseClaimFileName(std::string_view fileName) {
  if (!fileName.starts_with(kClaimPrefix)) return std::nullopt;
  fileName.remove_prefix(kClaimPrefix.size());
  std::string_view fields[3];
  for (std::string_view& field : fields) {
    const std::size_t comma = fileName.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    field = fileName.substr(0, comma);
    fileName.remove_prefix(comma + 1);
  }
  MoveClaim claim;
  if (fields[0] == "new") {
    claim.directory = MessageDirectory::kNew;
  } else if (fields[0] == "cur") {
    claim.directory = MessageDirectory::kCur;
  } else {
    return std::nullopt;
  }
  std::optional<std::string> target = UnescapeField(fields[1]);
  std::optional<std::string> unique = UnescapeField(fields[2]);
  // The checks run on the unescaped values, so an escape cannot carry a character past them. An
  // empty target unique name is valid and means the original one, while an empty target is not.
  if (!target || target->empty() || !unique || (!unique->empty() && !IsValidUniqueName(*unique)) ||
      !IsValidMessageFileName(fileName) || UniqueNameOf(fileName).empty()) {
    return std::nullopt;
  }
  claim.target = std::move(*target);
  claim.targetUnique = std::move(*unique);
  claim.name = std::string(fileName);
  return claim;
}

}  // namespace mapi
