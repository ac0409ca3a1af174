// The Maildir++ `subscriptions` file: the folders that IMAP clients show.
//
// The file at the Maildir's root lists folders by their Maildir++ names. Dovecot 2.3 writes
// two formats and keeps the one a file already has: the plain list, one name per line with
// '.' between levels ("Lists.dev"), and its version 2, a header line "V\t2" and an empty line,
// then one line per folder with its levels separated by tabs ("Lists\tdev"). A file it makes
// new is in version 2, so a new file is made in version 2 here too.
#ifndef PLATFORM_MAPI_MAILDIR_SUBSCRIPTIONS_H
#define PLATFORM_MAPI_MAILDIR_SUBSCRIPTIONS_H

#include <string>
#include <string_view>

namespace mapi {

inline constexpr const char* kSubscriptionsFile = "subscriptions";

// `subscriptions` (or its absence) with the folder `name` (a valid Maildir++ name, not the
// Inbox) subscribed: the same text when it already is, or when the format cannot hold the
// name (a tab in version 2), else the line added at the end in the file's format.
std::string WithSubscription(const std::string* subscriptions, std::string_view name);

// Subscribes the folder `name` in the Maildir's `subscriptions` file, made when missing,
// written under Dovecot's lock and renamed into place. Returns 0 or an errno value.
int SubscribeFolder(std::string_view maildir, std::string_view name);

}  // namespace mapi

#endif  // PLATFORM_MAPI_MAILDIR_SUBSCRIPTIONS_H
