// Moving and copying message files between Maildir folders without losing or doubling mail.
//
// A message keeps its subdirectory (new/ or cur/) and its info part (its flags). No step ever
// replaces an existing file: when the target name is taken, the message gets a new unique
// name. A move renames the file in one step; across file systems it copies the file into the
// destination's tmp/, syncs it, renames it into place and only then removes the source, so
// that at every moment the message is in at least one folder and, once the call returns, in
// exactly one.
//
// Functions return 0 or an errno value; ENOENT means the source message is gone.
#ifndef PLATFORM_MAPI_MAILDIR_TRANSFER_H
#define PLATFORM_MAPI_MAILDIR_TRANSFER_H

#include <string_view>

#include "maildir_message_file.h"

namespace mapi {

enum class TransferMode { kCopy, kMove };

// Moves or copies the message `file` of the folder at `sourceDirectory` into the folder at
// `destinationDirectory`, whose cur/, new/ and tmp/ exist. `placed` (optional) receives the
// message's file in the destination. Moving a message into its own folder leaves it alone.
int TransferMessage(std::string_view sourceDirectory, const MessageFile& file,
                    std::string_view destinationDirectory, TransferMode mode, MessageFile* placed);

// The pieces of TransferMessage, for tests.

// Renames `from` to `to` unless `to` exists (EEXIST then); where the file system cannot refuse
// to replace in a rename, links and unlinks instead.
int RenameNoReplace(const char* from, const char* to);

// Copies the message `file` of `sourceDirectory` into `destinationDirectory` under the name
// `targetName` (a new one when that is taken), through the destination's tmp/, keeping its
// modification time.
int CopyMessageFile(std::string_view sourceDirectory, const MessageFile& file,
                    std::string_view destinationDirectory, std::string_view targetName,
                    MessageFile* placed);

// The move by copy and unlink that TransferMessage uses when a rename crosses file systems.
int MoveMessageAcrossFileSystems(std::string_view sourceDirectory, const MessageFile& file,
                                 std::string_view destinationDirectory, MessageFile* placed);

}  // namespace mapi

#endif  // PLATFORM_MAPI_MAILDIR_TRANSFER_H
