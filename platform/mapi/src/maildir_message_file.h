// The message files of a Maildir folder.
//
// A message is a file in the folder's new/ or cur/ directory. Its name is its unique name,
// optionally followed by an info part ":2,<flags>" that mail programs rewrite (renaming the
// file) when a flag changes; delivery puts a file in new/ and a mail program moves it to cur/
// once it has been seen. The unique name stays, so it is what identifies a message.
#ifndef PLATFORM_MAPI_MAILDIR_MESSAGE_FILE_H
#define PLATFORM_MAPI_MAILDIR_MESSAGE_FILE_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mapi {

enum class MessageDirectory : std::uint8_t { kNew, kCur };

// Where a message file is within its folder.
struct MessageFile {
  MessageDirectory directory = MessageDirectory::kNew;
  std::string name;  // the file name: unique name and info part

  friend bool operator==(const MessageFile&, const MessageFile&) = default;
};

const char* DirectoryName(MessageDirectory directory);  // "new" or "cur"

// The unique name of the file name `fileName`: the part before the first ':'.
std::string_view UniqueNameOf(std::string_view fileName);

// True for names a message file may have: not empty, not starting with '.', without '/' or
// control characters.
bool IsValidMessageFileName(std::string_view fileName);

// True for unique names: valid file names without ':'.
bool IsValidUniqueName(std::string_view unique);

// Whether the message has been read: it is in cur/ and its info part ":2,..." holds 'S'.
bool IsRead(const MessageFile& file);
bool IsRead(MessageDirectory directory, std::string_view name);

// Whether the message is marked for deletion: its info part ":2,..." holds 'T' (trashed).
bool IsMarkedDeleted(const MessageFile& file);

// The file the message `file` has once read (in cur/, with 'S' among its flags) or unread
// (without 'S'; it stays in cur/, or in new/ when it is there). Other flags are kept, in order
// (Maildir flags are sorted by letter); a file in new/ without an info part gets ":2,".
MessageFile WithReadFlag(const MessageFile& file, bool read);

// "<folderDirectory>/new/<name>" or ".../cur/<name>".
std::string MessagePath(std::string_view folderDirectory, const MessageFile& file);

// The file of the message `unique`, found where `hint` says when it is still there, else by
// looking through new/ and cur/; nothing when the message is gone. `*listingError` (when
// given) gets the errno of a listing of new/ or cur/ that failed for another reason than the
// directory being missing (too many open files, say): a message not found then may still be
// there. It is left alone otherwise.
std::optional<MessageFile> LocateMessage(std::string_view folderDirectory, std::string_view unique,
                                         const std::optional<MessageFile>& hint = std::nullopt,
                                         int* listingError = nullptr);

// A new unique name, "<seconds>.M<microseconds>P<process>Q<count>.<host>", different from every
// other this process makes.
std::string NewUniqueName();

}  // namespace mapi

#endif  // PLATFORM_MAPI_MAILDIR_MESSAGE_FILE_H
