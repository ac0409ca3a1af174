// MAPI profiles: which store a logon opens, a local Maildir or an IMAP account.
//
// A profile is a key below HKEY_CURRENT_USER\<kMapiProfilesKey>, named after the profile,
// with the values
//   "Provider"           REG_SZ     "IMAP" for an IMAP account; a Maildir when absent
//   "Maildir"            REG_SZ     absolute path of the Maildir (required for a Maildir)
//   "IMAP Account"       REG_SZ     imaps://USER@HOST[:PORT] or imap://... (required for IMAP)
//   "Password Command"   REG_SZ     IMAP: run through /bin/sh -c for the password, which is
//                                   never stored
//   "OAuth2 Token Command" REG_SZ   IMAP: run likewise for a bearer token (OAUTHBEARER or
//                                   XOAUTH2); without either command the password comes from
//                                   the desktop's keyring or is asked for
//   "CA File"            REG_SZ     IMAP: the authorities to trust for this account
//   "Fingerprint"        REG_SZ     IMAP: SHA-256 of the one server certificate to accept
//   "Insecure Plaintext" REG_DWORD  IMAP: 1 for no TLS at all (loopback addresses only)
//   "Timeout"            REG_DWORD  IMAP: seconds to wait for the connection and for each
//                                   answer of the server (30 when absent or 0; creating the
//                                   profile leaves it as it is)
//   "Display Name"       REG_SZ     the store's top folder's name ("Mailbox" when absent or
//                                   empty)
//   "Max Property Size"  REG_DWORD  the largest property value handed out, in bytes, strings
//                                   counted with their terminating zero (16 MiB when absent
//                                   or 0)
// and the profiles key's REG_SZ value "DefaultProfile" names the default profile. Strings are
// written with their terminating zero byte counted in their size; a reader takes a string up
// to its first zero byte, with or without one at the end. Profile names compare without
// regard to ASCII letter case, as registry key names do.
//
// The functions return S_OK or a failure: MAPI_E_INVALID_PARAMETER for a name that is empty or
// holds '\' or a control character or a Maildir path that is not absolute, MAPI_E_NOT_FOUND
// for a profile that does not exist, or the registry's failure as HRESULT_FROM_WIN32.
#ifndef PLATFORM_MAPI_PROFILES_H
#define PLATFORM_MAPI_PROFILES_H

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/types.h"

inline constexpr const char* kMapiProfilesKey =
    "Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows Messaging Subsystem\\Profiles";

inline constexpr DWORD kDefaultMaxPropertySize = 16u * 1024 * 1024;

enum class MapiProvider { kMaildir, kImap };

// How an IMAP profile reaches its account (see platform/imap/account.h).
struct MapiImapAccount {
  std::string address;  // imaps://USER@HOST[:PORT] or imap://USER@HOST[:PORT]
  std::string passwordCommand;
  std::string caFile;
  std::string fingerprint;
  bool insecurePlaintext = false;
  DWORD timeoutSeconds = 30;
  std::string oauth2TokenCommand = {};  // a bearer token command instead of a password
};

struct MapiProfile {
  std::string name;
  MapiProvider provider = MapiProvider::kMaildir;
  std::string maildir;   // a Maildir profile's
  MapiImapAccount imap;  // an IMAP profile's
  std::string displayName = "Mailbox";
  DWORD maxPropertySize = kDefaultMaxPropertySize;
};

// Creates the profile `name`, or gives an existing one these values ("Max Property Size" is
// left as it is). The Maildir need not exist yet; logging on needs it.
PLATFORM_API HRESULT CreateProfile(const std::string& name, const std::string& maildir,
                                   const std::string& displayName = "Mailbox");

// Creates the IMAP profile `name`, or makes an existing profile this one (its Maildir value,
// if any, is removed). MAPI_E_INVALID_PARAMETER also for an empty address.
PLATFORM_API HRESULT CreateImapProfile(const std::string& name, const MapiImapAccount& account,
                                       const std::string& displayName = "Mailbox");

// Deletes the profile with its values; when it was the default, there is no default after.
// An IMAP profile's cache of fetched messages and its journal of moves go with it, unless
// another profile names the same account; the journal stays also while it holds moves not
// settled yet (PendingImapMoves), unless `discardPendingMoves`: the next logon on the account
// settles them, and without that a message may stay in two mailboxes.
PLATFORM_API HRESULT DeleteProfile(const std::string& name, bool discardPendingMoves = false);

// How many moves of the IMAP profile `name` a kill or a lost connection interrupted and no
// logon has settled since (a logon on the profile settles them), which deleting the profile
// would forget; 0 for a Maildir profile, and for one whose account another profile names too
// (that profile's logon settles them).
PLATFORM_API std::size_t PendingImapMoves(const std::string& name);

// Makes the existing profile `name` the default.
PLATFORM_API HRESULT SetDefaultProfile(const std::string& name);

// The name that "DefaultProfile" holds (whether or not that profile exists), or nothing when
// it is absent, empty or not a string.
PLATFORM_API std::optional<std::string> GetDefaultProfile();

// The names of all profiles, in the order they were created.
PLATFORM_API std::vector<std::string> ListProfiles();

// The profile `name` as the registry holds it, defaults filled in; nothing when the profile
// does not exist, or has no "Maildir" string (a Maildir profile) or no "IMAP Account" string
// (an IMAP profile), or names a provider there is none of.
PLATFORM_API std::optional<MapiProfile> ReadProfile(const std::string& name);

#endif  // PLATFORM_MAPI_PROFILES_H
