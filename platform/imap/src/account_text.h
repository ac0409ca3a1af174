// The beginning every error sentence of an account shares.
#ifndef PLATFORM_IMAP_ACCOUNT_TEXT_H
#define PLATFORM_IMAP_ACCOUNT_TEXT_H

#include <string>
#include <string_view>

namespace imap {

// `IMAP account "NAME": `
inline std::string AccountPrefix(std::string_view name) {
  return "IMAP account \"" + std::string(name) + "\": ";
}

}  // namespace imap

#endif  // PLATFORM_IMAP_ACCOUNT_TEXT_H
