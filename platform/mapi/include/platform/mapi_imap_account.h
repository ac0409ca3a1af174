// The IMAP account an IMAP profile names, apart from the profiles themselves (which need no
// IMAP client: the filter entry reads them without one).
#ifndef PLATFORM_MAPI_IMAP_ACCOUNT_H
#define PLATFORM_MAPI_IMAP_ACCOUNT_H

#include "platform/imap/account.h"
#include "platform/mapi_profiles.h"
#include "platform/types.h"

// The account of the IMAP profile `profile` with every option the profile keeps (its password
// or token command, CA file, fingerprint, plain text to loopback, time-outs). Throws
// imap::Error for an address no account can have.
PLATFORM_API imap::Account ImapAccountOfProfile(const MapiProfile& profile);

#endif  // PLATFORM_MAPI_IMAP_ACCOUNT_H
