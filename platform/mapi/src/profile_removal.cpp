// Removing a MAPI profile (see platform/mapi_profiles.h): its key, and for an IMAP profile the
// cache of message texts the store keeps for its account on this machine. Apart from the rest
// of the profiles, as only this needs the IMAP client (to name the account's directory).
#include <filesystem>
#include <optional>

#include "imap_message_cache.h"
#include "platform/imap/error.h"
#include "platform/mapi.h"
#include "platform/mapi_profiles.h"
#include "profile_key.h"

HRESULT DeleteProfile(const std::string& name) {
  const std::optional<MapiProfile> profile = ReadProfile(name);
  const HRESULT hr = mapi::DeleteProfileKey(name);
  if (FAILED(hr)) return hr;
  // An IMAP profile's cache of message texts goes with it.
  if (profile && profile->provider == MapiProvider::kImap) {
    imap::AccountOptions options;
    options.insecure_plaintext = profile->imap.insecurePlaintext;
    try {
      const std::string cache =
          mapi::ImapCacheDirectory(imap::ParseAccount(name, profile->imap.address, options));
      std::error_code ignored;
      if (!cache.empty()) std::filesystem::remove_all(cache, ignored);
    } catch (const imap::Error&) {
      // An address no account can have: there was never a cache.
    }
  }
  return S_OK;
}
