// Where the IMAP store keeps what belongs to one account on this machine (the cache of fetched
// messages, the journal of moves): a directory named after the account under an XDG base
// directory, the name hex-encoded so that any user and host make one safe path component.
#ifndef PLATFORM_MAPI_IMAP_ACCOUNT_DIRECTORY_H
#define PLATFORM_MAPI_IMAP_ACCOUNT_DIRECTORY_H

#include <string>
#include <string_view>

#include "platform/imap/account.h"
#include "provider_api.h"

namespace mapi {

// `bytes` as lower-case hex digits, two a byte.
MAPI_PROVIDER_API std::string HexName(std::string_view bytes);

// "<base>/corvane/<kind>/<account>", where <base> is $`variable` when it is an absolute path,
// else $HOME/`homeFallback`; empty when neither is set.
std::string ImapAccountDirectory(const imap::Account& account, const char* variable,
                                 const char* homeFallback, const char* kind);

// The cache directory of `account` (imap_message_cache.h), or empty when neither
// XDG_CACHE_HOME nor HOME is set.
MAPI_PROVIDER_API std::string ImapCacheDirectory(const imap::Account& account);

// The journal directory of `account` (imap_move_journal.h), or empty when neither
// XDG_STATE_HOME nor HOME is set.
MAPI_PROVIDER_API std::string ImapJournalDirectory(const imap::Account& account);

}  // namespace mapi

#endif  // PLATFORM_MAPI_IMAP_ACCOUNT_DIRECTORY_H
