// Removing a MAPI profile (see platform/mapi_profiles.h): its key, and for an IMAP profile the
// cache of message texts and the journal of moves the store keeps for its account on this
// machine. Apart from the rest of the profiles, as only this needs the IMAP client (to name the
// account's directories).
#include <strings.h>

#include <filesystem>
#include <optional>

#include "imap_account_directory.h"
#include "imap_move_journal.h"
#include "platform/imap/error.h"
#include "platform/mapi.h"
#include "platform/mapi_imap_account.h"
#include "platform/mapi_profiles.h"
#include "profile_key.h"

namespace {

// The account of an IMAP profile; nothing for a Maildir profile, or for an address no account
// can have (which never had a cache or a journal).
std::optional<imap::Account> ImapAccountOf(const std::optional<MapiProfile>& profile) {
  if (!profile || profile->provider != MapiProvider::kImap) return std::nullopt;
  try {
    return ImapAccountOfProfile(*profile);
  } catch (const imap::Error&) {
    return std::nullopt;
  }
}

// Whether a profile other than `name` names the account whose cache is `cache`.
bool AnotherProfileHasTheAccount(const std::string& name, const std::string& cache) {
  for (const std::string& other : ListProfiles()) {
    if (::strcasecmp(other.c_str(), name.c_str()) == 0) continue;
    const std::optional<imap::Account> account = ImapAccountOf(ReadProfile(other));
    if (account && mapi::ImapCacheDirectory(*account) == cache) return true;
  }
  return false;
}

}  // namespace

HRESULT DeleteProfile(const std::string& name, bool discardPendingMoves) {
  // Read while the profile is there: what it keeps on this machine is named by its account.
  const std::optional<imap::Account> account = ImapAccountOf(ReadProfile(name));
  const std::string cache = account ? mapi::ImapCacheDirectory(*account) : std::string();
  const bool shared = !cache.empty() && AnotherProfileHasTheAccount(name, cache);
  const HRESULT hr = mapi::DeleteProfileKey(name);
  if (FAILED(hr)) return hr;
  // An IMAP profile's cache and journal go with it, unless another profile has them too.
  if (!cache.empty() && !shared) {
    std::error_code ignored;
    std::filesystem::remove_all(cache, ignored);
    const std::string journal = mapi::ImapJournalDirectory(*account);
    if (!journal.empty() && (discardPendingMoves || mapi::PendingMoveCount(journal) == 0)) {
      std::filesystem::remove_all(journal, ignored);
    }
  }
  return S_OK;
}

std::size_t PendingImapMoves(const std::string& name) {
  const std::optional<imap::Account> account = ImapAccountOf(ReadProfile(name));
  if (!account || AnotherProfileHasTheAccount(name, mapi::ImapCacheDirectory(*account))) return 0;
  return mapi::PendingMoveCount(mapi::ImapJournalDirectory(*account));
}
