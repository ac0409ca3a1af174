// The spam folder that the user's other mail programs already use: a folder directly below
// the mailbox's top folder (beside the Inbox) named Junk, Spam, "Junk E-mail", "Junk Email"
// or "Bulk Mail", in any letter case. The first run makes it the add-in's spam folder, so that
// the filter learns from the spam already filed there and moves new spam beside it.
#ifndef CLIENT_COMMANDS_COMMON_SPAM_FOLDER_H
#define CLIENT_COMMANDS_COMMON_SPAM_FOLDER_H

#include <optional>
#include <string>
#include <string_view>

#include "platform/mapi.h"

// Whether `displayName` is one of the names above, ignoring ASCII letter case.
bool IsCommonSpamFolderName(std::string_view displayName);

// The path of such a folder in the default store of `session`, "<top>/<name>" with the
// store's own display names: the folder beside the Inbox that the server marks as its spam
// folder (PR_FOLDER_SPECIAL_USE "\Junk", whatever its name), else the first of the names
// above, in that order, that a folder beside the Inbox has. Nothing when there is none or the store
// cannot be read. Found through the store's folder hierarchy, so any store provider answers alike.
std::optional<std::string> FindCommonSpamFolder(IMAPISession* session);

#endif  // CLIENT_COMMANDS_COMMON_SPAM_FOLDER_H
