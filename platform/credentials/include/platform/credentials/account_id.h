// Which account a password belongs to, as the desktop's keyring and the user know it.
#ifndef PLATFORM_CREDENTIALS_ACCOUNT_ID_H
#define PLATFORM_CREDENTIALS_ACCOUNT_ID_H

#include <compare>
#include <cstdint>
#include <string>

namespace credentials {

struct AccountId {
  std::string user;
  std::string host;
  uint16_t port = 0;

  auto operator<=>(const AccountId&) const = default;
};

}  // namespace credentials

#endif  // PLATFORM_CREDENTIALS_ACCOUNT_ID_H
