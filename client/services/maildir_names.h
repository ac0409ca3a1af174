// What the name of a Maildir message file says: the message's unique part, which stays the
// same for its life in a folder, and its flags after ":2,", which other programs change by
// renaming the file (Dovecot, mbsync and mutt share the Maildir).
#ifndef CLIENT_COMMANDS_MAILDIR_NAMES_H
#define CLIENT_COMMANDS_MAILDIR_NAMES_H

#include <filesystem>
#include <string_view>

// The message's unique part: `fileName` up to its first ':', where its info part starts (as
// the store reads it), or all of it when it has none.
std::string_view UniquePartOf(std::string_view fileName);

// Whether the folder (a Maildir directory with new/ and cur/) holds an unread message: any
// message in new/, or one in cur/ without the flag S. Names starting with '.' are not
// messages. False when neither directory can be read.
bool HasUnreadMail(const std::filesystem::path& folder);

#endif  // CLIENT_COMMANDS_MAILDIR_NAMES_H
