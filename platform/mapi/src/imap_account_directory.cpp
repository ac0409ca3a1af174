/*
 * Builds the per-account directory paths for cached messages and for the move journal, without
 * creating anything on disk. The two public functions differ only in the variable, home fallback
 * and kind they hand to the shared builder, which returns an empty string when it finds no
 * absolute base.
 */
#include "imap_account_directory.h"

#include <cstdlib>

namespace mapi {

std::string HexName(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    // Where char is signed, a byte from 0x80 up is negative and would index outside kDigits; 0xE9
    // gives "e9".
    const auto byte = static_cast<unsigned char>(c);
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

std::string ImapAccountDirectory(const imap::Account& account, const char* variable,
                                 const char* homeFallback, const char* kind) {
  std::string base;
  if (const char* set = std::getenv(variable); set != nullptr && set[0] == '/') {
    base = set;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    base = std::string(home) + "/" + homeFallback;
  } else {
    return {};
  }
  return base + "/corvane/" + kind + "/" +
         HexName(account.user + "@" + account.host + ":" + std::to_string(account.port));
}

std::string ImapCacheDirectory(const imap::Account& account) {
  return ImapAccountDirectory(account, "XDG_CACHE_HOME", ".cache", "imap");
}

std::string ImapJournalDirectory(const imap::Account& account) {
  return ImapAccountDirectory(account, "XDG_STATE_HOME", ".local/state", "imap-moves");
}

}  // namespace mapi
