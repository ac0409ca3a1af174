// The add-ins that the user unregistered, remembered in the client's own settings until they
// are registered again: the first run registers a missing add-in only when it is not among
// them, so that `corvane unregister` lasts.
//
// HKEY_CURRENT_USER\<kUnregisteredAddinsKey> holds one REG_DWORD value 1 per add-in, named
// after its ProgID.
#ifndef CLIENT_ADDINS_UNREGISTERED_ADDINS_H
#define CLIENT_ADDINS_UNREGISTERED_ADDINS_H

#include <string>

#include "platform/types.h"

inline constexpr const char* kUnregisteredAddinsKey =
    "Software\\Microsoft\\Office\\Outlook\\Unregistered Addins";

// Whether the add-in `progId` was unregistered by the user and not registered since.
bool WasUnregistered(const std::string& progId);

// Remembers that the user unregistered `progId`, or forgets it. ERROR_SUCCESS or the
// registry's error; forgetting what was never remembered succeeds.
LONG RememberUnregistered(const std::string& progId);
LONG ForgetUnregistered(const std::string& progId);

#endif  // CLIENT_ADDINS_UNREGISTERED_ADDINS_H
