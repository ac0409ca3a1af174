/*
 * Turns IMAP mailbox and message identifiers into byte strings and back. Encoding trusts its
 * input, while decoding checks the format byte, kind, state, both numbers and the name before it
 * returns anything.
 */
#include "imap_entry_id.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string_view>

namespace mapi {
namespace {

// Leads each encoded identifier; a changed value makes the decoder refuse those written before.
constexpr char kFormat = 2;
constexpr std::size_t kHexDigits = 8;

bool IsMailboxName(std::string_view name) {
  return !name.empty() &&
         std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

std::string Hex(uint32_t value) {
  char text[kHexDigits + 1];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

// Lower-case digits only, as Hex writes them: one identifier, one spelling.
std::optional<uint32_t> ParseHex(std::string_view text) {
  // from_chars alone would also take upper-case digits, giving one message several spellings.
  if (!std::all_of(text.begin(), text.end(),
                   [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); })) {
    return std::nullopt;
  }
  uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (error != std::errc() || end != text.data() + text.size() || value == 0) return std::nullopt;
  return value;
}

}  // namespace

// The state is left out, so a message read since it was listed is still the same entry.
bool SameImapEntry(const ImapEntryId& a, const ImapEntryId& b) {
  return a.message == b.message && a.mailbox == b.mailbox && a.uidValidity == b.uidValidity &&
         a.uid == b.uid;
}

std::string EncodeImapEntryId(const ImapEntryId& id) {
  // The braces make a two-character string; parentheses would mean a count and a fill character.
  // UIDVALIDITY 1 and UID 31, read, in INBOX become the format byte, then
  // "Mr000000010000001fINBOX".
  std::string bytes{kFormat, id.message ? 'M' : 'F'};
  if (id.message) bytes += static_cast<char>(id.state) + Hex(id.uidValidity) + Hex(id.uid);
  return bytes + id.mailbox;
}

std::optional<ImapEntryId> DecodeImapEntryId(const BYTE* bytes, ULONG size) {
  if (bytes == nullptr || size < 2 || bytes[0] != kFormat) return std::nullopt;
  std::string_view payload(reinterpret_cast<const char*>(bytes) + 2, size - 2);
  ImapEntryId id;
  if (bytes[1] == 'M') {
    // Must come before the substr calls, which throw when the start is past the end: state and
    // numbers take 1 + 2 * 8 = 17 bytes.
    if (payload.size() < 1 + 2 * kHexDigits) return std::nullopt;
    const char state = payload[0];
    if (state != 'u' && state != 'r' && state != 'd') return std::nullopt;
    const std::optional<uint32_t> validity = ParseHex(payload.substr(1, kHexDigits));
    const std::optional<uint32_t> uid = ParseHex(payload.substr(1 + kHexDigits, kHexDigits));
    if (!validity || !uid) return std::nullopt;
    id = ImapEntryId::Message({}, *validity, *uid, static_cast<ImapSeenState>(state));
    payload.remove_prefix(1 + 2 * kHexDigits);
  } else if (bytes[1] != 'F') {
    return std::nullopt;
  }
  // Both kinds end here, so an empty name is refused for a message as well.
  if (!IsMailboxName(payload)) return std::nullopt;
  id.mailbox = payload;
  return id;
}

}  // namespace mapi
