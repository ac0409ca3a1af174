// What a message store needs to know about its Maildir, shared by the store and its objects.
#ifndef PLATFORM_MAPI_STORE_SETTINGS_H
#define PLATFORM_MAPI_STORE_SETTINGS_H

#include <memory>
#include <string>

#include "platform/mapi.h"
#include "platform/mapi_profiles.h"

namespace mapi {

struct StoreSettings {
  std::string maildir;                      // absolute path of the Maildir
  std::string displayName = "Mailbox";      // the store's and its top folder's display name
  ULONG maxPropertySize = kDefaultMaxPropertySize;  // larger values are not handed out
};

using SharedSettings = std::shared_ptr<const StoreSettings>;

}  // namespace mapi

#endif  // PLATFORM_MAPI_STORE_SETTINGS_H
