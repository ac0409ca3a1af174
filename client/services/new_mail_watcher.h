// The watcher of the Inbox of a mail profile's store, whichever provider it has.
#ifndef CLIENT_COMMANDS_NEW_MAIL_WATCHER_H
#define CLIENT_COMMANDS_NEW_MAIL_WATCHER_H

#include <functional>
#include <memory>
#include <string>

#include "inbox_watcher.h"
#include "platform/mapi_profiles.h"

// InboxWatcher on a Maildir profile's Inbox (bursts reported after the quiet period, see
// inbox_watcher.h), ImapInboxWatcher on an IMAP profile's. Null, with `*error` a sentence,
// when the profile's IMAP account cannot be used as it stands.
//
// `onChange`, when given, runs on an IMAP profile when the server tells of another change of
// the Inbox (flags, messages expunged); a Maildir's changes are seen in its directories, by
// whoever wants them, so a Maildir profile never runs it.
std::unique_ptr<MailWatcher> WatchInbox(const MapiProfile& profile, std::function<void()> onArrival,
                                        std::function<void(const std::string&)> onLost,
                                        std::string* error, std::function<void()> onChange = {});

// What the profile's store is, for people: its Maildir's path or its account's address.
std::string StorePlace(const MapiProfile& profile);

// Whether a scan is worth running when the watch starts: the Maildir has unread mail; an IMAP
// account is always scanned, which asks the server.
bool MayHaveUnreadMail(const MapiProfile& profile);

#endif  // CLIENT_COMMANDS_NEW_MAIL_WATCHER_H
