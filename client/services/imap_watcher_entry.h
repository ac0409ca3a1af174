// The entry point of libcorvane-imap-watcher.so, which corvane opens with dlopen when it
// watches an IMAP profile's Inbox: the IMAP client and its TLS are loaded then, never for a
// Maildir.
#ifndef CLIENT_SERVICES_IMAP_WATCHER_ENTRY_H
#define CLIENT_SERVICES_IMAP_WATCHER_ENTRY_H

#include <functional>
#include <string>

#include "inbox_watcher.h"
#include "platform/imap/account.h"

inline constexpr const char* kImapWatcherLibrary = "libcorvane-imap-watcher.so";
inline constexpr const char* kNewImapWatcherSymbol = "CorvaneNewImapInboxWatcher";

// A new ImapInboxWatcher (imap_inbox_watcher.h) on `account`, which the caller deletes.
using NewImapWatcherFn = MailWatcher* (*)(const imap::Account& account,
                                          std::function<void()> onArrival,
                                          std::function<void(const std::string&)> onLost,
                                          std::function<void()> onChange);

#endif  // CLIENT_SERVICES_IMAP_WATCHER_ENTRY_H
