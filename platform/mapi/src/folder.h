// A folder of the Maildir store: the root, the top folder, the Inbox or a Maildir++ folder.
//
// Only the Inbox and the Maildir++ folders hold messages; the root holds the top folder, the
// top folder the Inbox and the first level of Maildir++ folders.
#ifndef PLATFORM_MAPI_FOLDER_H
#define PLATFORM_MAPI_FOLDER_H

#include <memory>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "com_object.h"
#include "entry_id.h"
#include "platform/com_ptr.h"
#include "platform/mapi.h"
#include "property_value.h"
#include "store.h"

namespace mapi {

class Folder final : public RefCounted<IMAPIFolder> {
 public:
  // QueryInterface answers this identifier with the Folder itself, so that CopyMessages can
  // reach the Maildir behind its destination.
  static constexpr IID kImplementationIid{
      0x6B0E5F31, 0x2C4A, 0x4E8D, {0x9A, 0x17, 0x3D, 0x52, 0xC8, 0x0B, 0x71, 0xE4}};

  // `id` is a root, top or folder identifier of `store`.
  Folder(ComPtr<Store> store, EntryId id);

  HRESULT QueryInterface(REFIID riid, void** object) override;
  // PR_ENTRYID, PR_PARENT_ENTRYID, PR_DISPLAY_NAME, PR_OBJECT_TYPE, PR_SUBFOLDERS,
  // PR_CONTENT_COUNT, PR_CONTENT_UNREAD.
  HRESULT GetProps(LPSPropTagArray tags, ULONG flags, ULONG* count, LPSPropValue* values) override;
  // Rows: the folder's messages sorted by file name, with their read flags as of now.
  HRESULT GetContentsTable(ULONG flags, IMAPITable** table) override;
  // Rows: the subfolders; below the top folder the Inbox comes first, then the others by
  // display name.
  HRESULT GetHierarchyTable(ULONG flags, IMAPITable** table) override;
  // After a failed CopyMessages: the system's reason for the first failure ("No space left on
  // device"), with its errno value as the low-level error. Nothing for other calls.
  HRESULT GetLastError(HRESULT result, ULONG flags, LPMAPIERROR* error) override;
  // Creates the Maildir++ folder for `name` below this one (cur/, new/, tmp/, maildirfolder)
  // and subscribes a folder it made (maildir_subscriptions.h); the folder stands when that
  // file cannot be written.
  // A name that is empty, holds '/', '.' or a control character other than the tab, or is not
  // UTF-8 gives MAPI_E_INVALID_PARAMETER; an existing folder MAPI_E_COLLISION unless
  // OPEN_IF_EXISTS. Below
  // the top folder, "Inbox" (in any letter case) is the Inbox. The root and the Inbox take no
  // new folders (MAPI_E_NO_SUPPORT).
  HRESULT CreateFolder(ULONG folderType, LPSTR name, LPSTR comment, LPCIID iface, ULONG flags,
                       IMAPIFolder** folder) override;
  // See maildir_transfer.h; a move first settles this folder's interrupted moves. A move
  // moves the message's file exactly as its identifier names it (where it was last seen): when
  // another program has renamed it since (set a flag, moved it from new/ to cur/), the message
  // stays where it is and its entry fails with MAPI_E_NOT_FOUND; the caller reads the message
  // again (its PR_ENTRYID names the file as it is now) to act on it. A copy takes the message
  // wherever it is now. Every entry is tried; the result is that of the first failure
  // (MAPI_E_NOT_FOUND for a message that is not, or no longer, in this folder). The
  // destination must be a folder of a Maildir store that holds messages, else
  // MAPI_E_INVALID_PARAMETER.
  HRESULT CopyMessages(LPENTRYLIST messages, LPCIID iface, LPVOID destination, ULONG_PTR uiParam,
                       LPMAPIPROGRESS progress, ULONG flags) override;

 private:
  ~Folder() override = default;

  bool HoldsMessages() const { return id_.kind == EntryKind::kFolder; }
  std::string Directory() const;
  // Returns the result, and the errno value behind a failure in `*error`.
  HRESULT TransferOne(const SBinary& entry, Folder& destination, ULONG flags, int* error);

  // Makes sure this folder's directories are there for a message to be put in, once for the
  // folder object unless `again`; 0 or the errno of the step that failed.
  int MakeDirectoriesForMessages(bool again);

  const ComPtr<Store> store_;
  const EntryId id_;
  std::atomic<bool> directoriesMade_{false};  // by MakeDirectoriesForMessages
  std::atomic<bool> movesRecovered_{false};   // RecoverInterruptedMoves has run on the folder
  std::mutex lastErrorMutex_;                 // guards lastResult_ and lastErrno_
  HRESULT lastResult_ = S_OK;
  int lastErrno_ = 0;
};

// The properties of the folder `id`. `folders`, when given, lists every Maildir++ folder
// (ListFolders), which spares reading the Maildir again for each folder of a table.
std::unique_ptr<PropertySource> FolderProperties(
    SharedSettings settings, EntryId id,
    std::shared_ptr<const std::vector<std::string>> folders = nullptr);

}  // namespace mapi

#endif  // PLATFORM_MAPI_FOLDER_H
