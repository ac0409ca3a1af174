// The text of a message file as the filter reads it (the add-in's WriteMessageText), exactly as
// a store gives the text of a message in a folder. Only the message-file half of MAPI is
// reached, so that a program scoring one message (corvane filter) links no store provider. The
// file is read as it is, never changed.
#ifndef CLIENT_COMMANDS_MESSAGE_FILE_TEXT_H
#define CLIENT_COMMANDS_MESSAGE_FILE_TEXT_H

#include <optional>
#include <string>

#include "platform/mapi.h"

struct FolderMessage {
  std::string subject;  // for telling the user which message it is; empty when there is none
  std::string text;     // what the filter reads
};

// The text of an opened message, a store's or a file's; nothing when it is gone or cannot be
// read (`*failure` then says why, or is empty for a message gone).
std::optional<FolderMessage> OpenedMessageText(IMAPIProp* message, std::string* failure);

// The text of the message file at `path`, or of standard input for "-" (held whole, in memory,
// while it is read), as a store whose "Max Property Size" is `maxPropertySize` gives it.
// Nothing, with `*error` a sentence saying why, when it cannot be read.
std::optional<FolderMessage> ReadMessageFileText(const std::string& path, ULONG maxPropertySize,
                                                 std::string* error);

// The same for the message file open as `fd` (a regular file, read from its start), called
// `name` in the sentence.
std::optional<FolderMessage> MessageFileText(int fd, ULONG maxPropertySize, const std::string& name,
                                             std::string* error);

#endif  // CLIENT_COMMANDS_MESSAGE_FILE_TEXT_H
