// What a message store needs to know about its Maildir or its IMAP account, shared by the
// store and its objects.
#ifndef PLATFORM_MAPI_STORE_SETTINGS_H
#define PLATFORM_MAPI_STORE_SETTINGS_H

#include <memory>
#include <optional>
#include <string>

#include "platform/imap/account.h"

#include "platform/mapi.h"
#include "platform/mapi_profiles.h"

namespace mapi {

class ImapLink;

struct StoreSettings {
  std::string maildir;                  // absolute path of the Maildir (a Maildir store)
  std::string displayName = "Mailbox";  // the store's and its top folder's display name
  ULONG maxPropertySize = kDefaultMaxPropertySize;  // larger values are not handed out
  std::optional<imap::Account> imap;                // an IMAP store's account
  std::shared_ptr<ImapLink> imapLink;  // its connection, which the session's stores share
  std::string imapCache;               // its cache of message texts (imap_message_cache.h)
};

using SharedSettings = std::shared_ptr<const StoreSettings>;

}  // namespace mapi

#endif  // PLATFORM_MAPI_STORE_SETTINGS_H
