// Entry identifiers of the Maildir store.
//
// An identifier is a format byte, a kind byte and the kind's payload:
//   store, root folder, top folder: nothing;
//   folder:  its Maildir++ name ("" is the Inbox);
//   message: its folder's name, '/', its unique name, '/', then where the file was last seen:
//            'n' or 'c' (new/ or cur/) and the file name's info part (":2,S").
// Identity is the kind, the folder and the unique name, so a message stays the same when
// another program renames its file: opening it looks the file up by its unique name when it
// is no longer where it was seen. A move alone takes the file as seen and nothing else
// (Folder::CopyMessages), so that it never moves a message whose state changed meanwhile.
//
// Identifiers come back from outside: decoding checks every name with the same rules as the
// Maildir (IsValidFolderName, IsValidUniqueName), so no identifier names a path outside it.
#ifndef PLATFORM_MAPI_ENTRY_ID_H
#define PLATFORM_MAPI_ENTRY_ID_H

#include <optional>
#include <string>

#include "maildir_message_file.h"
#include "platform/mapi.h"
#include "provider_api.h"

namespace mapi {

enum class EntryKind : char {
  kStore = 'S',
  kRoot = 'R',
  kTop = 'T',
  kFolder = 'F',
  kMessage = 'M',
};

struct EntryId {
  EntryKind kind = EntryKind::kRoot;
  std::string folder;               // kFolder, kMessage
  std::string unique;               // kMessage
  std::optional<MessageFile> file;  // kMessage: where the file was last seen

  static EntryId Store() { return {EntryKind::kStore, {}, {}, {}}; }
  static EntryId Root() { return {EntryKind::kRoot, {}, {}, {}}; }
  static EntryId Top() { return {EntryKind::kTop, {}, {}, {}}; }
  static EntryId Folder(std::string name) { return {EntryKind::kFolder, std::move(name), {}, {}}; }
  static EntryId Message(std::string folder, const MessageFile& file);
};

// True when `a` and `b` name the same object.
MAPI_PROVIDER_API bool SameEntry(const EntryId& a, const EntryId& b);

MAPI_PROVIDER_API std::string EncodeEntryId(const EntryId& id);

// The identifier in `bytes`, or nothing when it is not one of ours or names something that
// cannot be in a Maildir.
MAPI_PROVIDER_API std::optional<EntryId> DecodeEntryId(const BYTE* bytes, ULONG size);

// A copy of `id` in a buffer from MAPIAllocateBuffer.
HRESULT AllocateEntryId(const EntryId& id, ULONG* size, LPENTRYID* buffer);

}  // namespace mapi

#endif  // PLATFORM_MAPI_ENTRY_ID_H
