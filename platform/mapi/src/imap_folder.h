// A folder of the IMAP store: the root, the top folder, or a subscribed mailbox.
//
// The root holds the top folder; the top folder the Inbox and the mailboxes of the first
// level; a mailbox the mailboxes below it (imap_folder_tree.h).
#ifndef PLATFORM_MAPI_IMAP_FOLDER_H
#define PLATFORM_MAPI_IMAP_FOLDER_H

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "com_object.h"
#include "entry_id.h"
#include "imap_store.h"
#include "platform/com_ptr.h"
#include "platform/mapi.h"

namespace mapi {

class ImapFolder final : public RefCounted<IMAPIFolder> {
 public:
  // QueryInterface answers this identifier with the folder itself, for CopyMessages.
  static constexpr IID kImplementationIid{
      0x2F6C1B84, 0x7D3E, 0x4A59, {0x8E, 0x21, 0x5B, 0x90, 0xA4, 0x3C, 0x17, 0xD6}};

  // `kind` is kRoot, kTop or kFolder; `mailbox` the mailbox's name for kFolder.
  ImapFolder(ComPtr<ImapStore> store, EntryKind kind, std::string mailbox);

  HRESULT QueryInterface(REFIID riid, void** object) override;
  // The mailbox's STATUS, asked the first time a count or the next UID is read.
  struct KeptStatus {
    std::optional<imap::MailboxStatus> status;
    uint64_t changes = 0;  // the link's Changes() when it was asked
  };

  // PR_ENTRYID, PR_PARENT_ENTRYID, PR_DISPLAY_NAME, PR_OBJECT_TYPE, PR_SUBFOLDERS,
  // PR_CONTENT_COUNT, PR_CONTENT_UNREAD and PR_FOLDER_NEXT_UID (one STATUS for the three, kept
  // for the folder's later calls until this store moves or flags a message: open the folder
  // again to see what other clients did since), PR_FOLDER_SPECIAL_USE.
  HRESULT GetProps(LPSPropTagArray tags, ULONG flags, ULONG* count, LPSPropValue* values) override;
  // Rows: the mailbox's messages by UID (UID SEARCH ALL when the table is made).
  HRESULT GetHierarchyTable(ULONG flags, IMAPITable** table) override;
  HRESULT GetContentsTable(ULONG flags, IMAPITable** table) override;
  // CREATE and SUBSCRIBE the mailbox for `name` below this folder. Below the top folder
  // "Inbox" (any letter case) is the Inbox; the root takes no folders (MAPI_E_NO_SUPPORT).
  HRESULT CreateFolder(ULONG folderType, LPSTR name, LPSTR comment, LPCIID iface, ULONG flags,
                       IMAPIFolder** folder) override;
  // With MESSAGE_MOVE only (a copy gives MAPI_E_NO_SUPPORT), to a mailbox of the same store:
  // each message moves exactly once (imap::Connection::Move), and only when it is still in
  // the state its identifier saw (unread and not deleted for a scan's); otherwise, or when
  // the mailbox's UIDVALIDITY changed, that entry fails with MAPI_E_NOT_FOUND and the
  // message stays. The result is that of the first failure.
  HRESULT CopyMessages(LPENTRYLIST messages, LPCIID iface, LPVOID destination, ULONG_PTR uiParam,
                       LPMAPIPROGRESS progress, ULONG flags) override;
  HRESULT GetLastError(HRESULT result, ULONG flags, LPMAPIERROR* error) override;

 private:
  ~ImapFolder() override = default;
  HRESULT MoveOne(const SBinary& entry, const std::string& target);

  const ComPtr<ImapStore> store_;
  const EntryKind kind_;
  const std::string mailbox_;
  std::mutex statusMutex_;
  const std::shared_ptr<KeptStatus> status_;
};

}  // namespace mapi

#endif  // PLATFORM_MAPI_IMAP_FOLDER_H
