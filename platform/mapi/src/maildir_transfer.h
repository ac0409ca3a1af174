// Moving and copying message files between Maildir folders without losing or doubling mail.
//
// A message keeps its subdirectory (new/ or cur/) and its info part (its flags, with Dovecot's
// keyword letters translated between the folders' `dovecot-keywords`, see dovecot_keywords.h).
// No step ever replaces an existing file: when the target name is taken, the message gets a
// new unique name.
//
// Within one file system a move is one rename. Across file systems it goes in steps, each of
// which a kill may interrupt:
//   1. lock the source file (flock) and claim it: rename it into the source folder's tmp/
//      under a claim name that records its subdirectory, the target folder (relative to the
//      source folder), the target's unique name when it differs, and its original name;
//   2. copy it into the target's tmp/ and sync it;
//   3. rename the copy into place (never replacing a file) and sync the directory;
//   4. remove the claim.
// Only the holder of the lock acts on a claim, so of two processes moving the same message one
// claims it and the other finds it gone. A claim whose process died is settled by
// RecoverInterruptedMoves: when the target holds a complete copy the claim is removed, else it
// goes back under its original name. Dovecot removes files left in tmp/ for 36 hours, so a
// claim must be settled before that: every opening of the store does it.
//
// Functions return 0 or an errno value; ENOENT means the source message is gone (moved by
// someone else, or being moved right now). ENOLINK means the message is a relative symbolic
// link that would lead elsewhere, or nowhere, from the target folder: it is not moved; nor is a
// symbolic link moved across file systems (ELOOP), where only its content could be.
#ifndef PLATFORM_MAPI_MAILDIR_TRANSFER_H
#define PLATFORM_MAPI_MAILDIR_TRANSFER_H

#include <functional>
#include <string>
#include <string_view>

#include "maildir_message_file.h"

namespace mapi {

enum class TransferMode { kCopy, kMove };

// Moves or copies the message `file` of the folder at `sourceDirectory` into the folder at
// `destinationDirectory`, whose cur/, new/ and tmp/ exist. `placed` (optional) receives the
// message's file in the destination. Moving a message into its own folder leaves it alone.
int TransferMessage(std::string_view sourceDirectory, const MessageFile& file,
                    std::string_view destinationDirectory, TransferMode mode, MessageFile* placed);

// Settles the moves out of the folder at `folderDirectory` that a dead process left half done
// (see above). Claims whose mover still lives, and names that are no claims, are left alone.
void RecoverInterruptedMoves(std::string_view folderDirectory);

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

// The steps of a move across file systems, after each of which `afterStep` is called.
enum class MoveStep { kLocked, kClaimed, kCopied, kPlaced, kReleased };
using MoveStepHook = std::function<void(MoveStep)>;

// The move in steps that TransferMessage uses when a rename crosses file systems; tests call
// it directly to move within one.
int MoveMessageAcrossFileSystems(std::string_view sourceDirectory, const MessageFile& file,
                                 std::string_view destinationDirectory, MessageFile* placed,
                                 const MoveStepHook& afterStep = nullptr);

}  // namespace mapi

#endif  // PLATFORM_MAPI_MAILDIR_TRANSFER_H
