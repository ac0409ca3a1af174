// The desktop's keyring: the Secret Service (org.freedesktop.secrets) on the session bus.
//
// A password is kept as an item with the attributes service "corvane", user, host and port,
// so that one kept by hand (secret-tool store --label=... service corvane user U host H
// port P) is found too. A lookup that the desktop answers with a question (an unlock of a
// locked keyring) waits for the user's answer there.
#ifndef PLATFORM_CREDENTIALS_SECRET_SERVICE_H
#define PLATFORM_CREDENTIALS_SECRET_SERVICE_H

#include <optional>
#include <string>
#include <string_view>

#include "platform/credentials/account_id.h"
#include "platform/types.h"

namespace credentials {

class PLATFORM_API SecretService {
 public:
  virtual ~SecretService() = default;

  struct Found {
    bool answered = false;                // a Secret Service answered on the session bus
    std::optional<std::string> password;  // the one it keeps for the account, if any
  };
  virtual Found Find(const AccountId& account) = 0;

  // Keeps `password` for the account, in place of one kept before. False when no Secret
  // Service answered or it refused.
  virtual bool Keep(const AccountId& account, std::string_view password) = 0;
};

// The session bus's Secret Service, through libsecret. No session bus (none running, no
// DBUS_SESSION_BUS_ADDRESS) or no service on it is "not answered", never an error.
PLATFORM_API SecretService& DesktopSecretService();

}  // namespace credentials

#endif  // PLATFORM_CREDENTIALS_SECRET_SERVICE_H
