// The registry half of removing a profile, for DeleteProfile (profile_removal.cpp), which
// also removes what the store keeps for the profile on this machine.
#ifndef PLATFORM_MAPI_PROFILE_KEY_H
#define PLATFORM_MAPI_PROFILE_KEY_H

#include <string>

#include "platform/types.h"

namespace mapi {

// Deletes the profile's key with its values, and "DefaultProfile" when it named the profile;
// returns as DeleteProfile does.
HRESULT DeleteProfileKey(const std::string& name);

}  // namespace mapi

#endif  // PLATFORM_MAPI_PROFILE_KEY_H
