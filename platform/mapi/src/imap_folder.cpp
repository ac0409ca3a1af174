/*
 * Presents the mailboxes of an IMAP account as MAPI folders: their properties, hierarchy and
 * contents tables, folder creation and message moves. Calls that need the server go through the
 * store's link, and an imap::Error thrown there becomes an HRESULT through Failure, which also
 * keeps its text. One property source serves both a folder's own GetProps and the rows of a
 * hierarchy table. Moves are checked against the server and journaled one message at a time, and
 * each completed move makes the kept counts stale.
 */
#include "imap_folder.h"

#include <memory>
#include <optional>
#include <strings.h>
#include <vector>

#include "imap_entry_id.h"
#include "imap_message.h"
#include "imap_move_journal.h"
#include "property_value.h"
#include "table.h"

namespace mapi {
namespace {

constexpr ULONG FOLDER_SEARCH = 2;

// The mailbox name matters only for kFolder; the root and the top folder have fixed identifiers.
std::string FolderEntryId(EntryKind kind, const std::string& mailbox) {
  switch (kind) {
    case EntryKind::kRoot:
      return EncodeEntryId(EntryId::Root());
    case EntryKind::kTop:
      return EncodeEntryId(EntryId::Top());
    default:
      return EncodeImapEntryId(ImapEntryId::Mailbox(mailbox));
  }
}

// Answers from its own copy of the folder tree, and asks for a STATUS only when a count or the
// next UID is read. GetProps passes in the folder's KeptStatus, so the answer outlives the call.
class ImapFolderProperties final : public PropertySource {
 public:
  // `status` is the STATUS kept for the folder; a hierarchy table's row has one of its own.
  ImapFolderProperties(
      ComPtr<ImapStore> store, EntryKind kind, std::string mailbox, ImapFolderTree tree,
      std::shared_ptr<ImapFolder::KeptStatus> status = std::make_shared<ImapFolder::KeptStatus>())
      : store_(std::move(store)),
        kind_(kind),
        mailbox_(std::move(mailbox)),
        tree_(std::move(tree)),
        status_(std::move(status)) {}

  std::vector<ULONG> Tags() const override {
    return {PR_ENTRYID,        PR_PARENT_ENTRYID,     PR_DISPLAY_NAME,
            PR_OBJECT_TYPE,    PR_SUBFOLDERS,         PR_CONTENT_COUNT,
            PR_CONTENT_UNREAD, PR_FOLDER_SPECIAL_USE, PR_FOLDER_NEXT_UID};
  }

  Property Get(ULONG tag) override {
    // Null for the root, the top folder and a mailbox the tree does not list; each case below
    // settles what null means for it.
    const ListedFolder* listed = kind_ == EntryKind::kFolder ? tree_.Find(mailbox_) : nullptr;
    switch (tag) {
      case PR_ENTRYID:
        return {tag, Binary{FolderEntryId(kind_, mailbox_)}};
      case PR_PARENT_ENTRYID:
        // The top folder's parent is the root, and the root names itself as its own parent.
        if (kind_ != EntryKind::kFolder) return {tag, Binary{EncodeEntryId(EntryId::Root())}};
        // An unlisted mailbox is placed below the top folder, like one of the first level.
        if (listed == nullptr || listed->parent.empty()) {
          return {tag, Binary{EncodeEntryId(EntryId::Top())}};
        }
        return {tag, Binary{EncodeImapEntryId(ImapEntryId::Mailbox(listed->parent))}};
      case PR_DISPLAY_NAME:
        if (kind_ == EntryKind::kTop) return {tag, store_->settings()->displayName};
        if (kind_ == EntryKind::kRoot) return {tag, std::string()};
        return {tag, listed != nullptr ? listed->displayName : mailbox_};
      case PR_OBJECT_TYPE:
        return {tag, static_cast<LONG>(MAPI_FOLDER)};
      case PR_SUBFOLDERS:
        // The root and the top folder say yes without looking, even when no mailbox is listed.
        return {tag, kind_ != EntryKind::kFolder || !tree_.Children(mailbox_).empty()};
      case PR_CONTENT_COUNT:
      case PR_CONTENT_UNREAD:
      case PR_FOLDER_NEXT_UID: {
        // A mailbox marked as not selectable reports zeros without asking the server. One missing
        // from the tree is still asked, since nothing says that it cannot be selected.
        if (kind_ != EntryKind::kFolder || (listed != nullptr && !listed->selectable)) {
          return {tag, LONG{0}};
        }
        ImapLink& link = store_->link();
        if (!status_->status || status_->changes != link.Changes()) {
          try {
            // Read before the STATUS is sent: a change counted while the command runs then leaves
            // the kept value stale, and the next read asks again.
            status_->changes = link.Changes();
            status_->status = link.Run([&](imap::Connection& connection) {
              imap::MailboxStatus status = link.Status(connection, mailbox_);
              link.UidNextWas(mailbox_, status.uid_next);  // a move into it needs no STATUS
              return status;
            });
          } catch (const imap::Error& error) {
            // The change number above is already the new one, so an old status left in place would
            // pass for current on the next read.
            status_->status.reset();
            return Property::Error(tag, Failure(error));
          }
        }
        // One STATUS gives all three, so that a folder's counts and next UID agree.
        const imap::MailboxStatus& status = *status_->status;
        const uint32_t value = tag == PR_CONTENT_COUNT    ? status.messages
                               : tag == PR_CONTENT_UNREAD ? status.unseen
                                                          : status.uid_next;
        return {tag, static_cast<LONG>(value)};
      }
      case PR_FOLDER_SPECIAL_USE:
        if (listed == nullptr || listed->specialUse.empty()) {
          return Property::Error(tag, MAPI_E_NOT_FOUND);
        }
        return {tag, listed->specialUse};
      default:
        return Property::Error(tag, MAPI_E_NOT_FOUND);
    }
  }

  // The next count read has to ask the server again.
  void ReleaseCachedValues() override { status_->status.reset(); }

 private:
  const ComPtr<ImapStore> store_;
  const EntryKind kind_;
  const std::string mailbox_;
  const ImapFolderTree tree_;
  const std::shared_ptr<ImapFolder::KeptStatus> status_;
};

}  // namespace

ImapFolder::ImapFolder(ComPtr<ImapStore> store, EntryKind kind, std::string mailbox)
    : store_(std::move(store)),
      kind_(kind),
      mailbox_(std::move(mailbox)),
      status_(std::make_shared<KeptStatus>()) {}

HRESULT ImapFolder::QueryInterface(REFIID riid, void** object) {
  // Hands out a pointer to the class itself, which CopyMessages uses to reach the private members
  // of its destination. The reference is counted as for an interface, so the caller must release
  // it.
  if (object != nullptr && riid == kImplementationIid) {
    AddRef();
    *object = this;
    return S_OK;
  }
  return QueryInterfaces<IMAPIFolder, IMAPIContainer, IMAPIProp, IUnknown>(this, riid, object);
}

HRESULT ImapFolder::GetProps(LPSPropTagArray tags, ULONG flags, ULONG* count,
                             LPSPropValue* values) {
  ImapFolderTree tree;
  try {
    tree = store_->link().Folders();
  } catch (const imap::Error& error) {
    return Failure(error);
  }
  // Guards the KeptStatus shared with the property source. It is held across a STATUS too, so a
  // second caller waits and then finds the answer kept. The tree is fetched before the lock is
  // taken.
  std::lock_guard lock(statusMutex_);
  ImapFolderProperties properties(store_, kind_, mailbox_, std::move(tree), status_);
  return GetPropsOf(properties, tags, flags, store_->settings()->maxPropertySize, count, values);
}

HRESULT ImapFolder::GetHierarchyTable(ULONG flags, IMAPITable** table) {
  if (table == nullptr) return MAPI_E_INVALID_PARAMETER;
  *table = nullptr;
  if ((flags & MAPI_UNICODE) != 0) return MAPI_E_BAD_CHARWIDTH;
  ImapFolderTree tree;
  try {
    tree = store_->link().Folders();
  } catch (const imap::Error& error) {
    return Failure(error);
  }
  std::vector<std::unique_ptr<PropertySource>> rows;
  if (kind_ == EntryKind::kRoot) {
    // The root has this one row. Like the rows below, it holds a copy of the tree and a KeptStatus
    // of its own, so it does not depend on the local tree and sends no STATUS before a count is
    // read.
    rows.push_back(std::make_unique<ImapFolderProperties>(store_, EntryKind::kTop, "", tree));
  } else {
    // The child pointers lead into the local tree, which therefore has to stay unchanged until the
    // loop ends.
    for (const ListedFolder* child : tree.Children(kind_ == EntryKind::kTop ? "" : mailbox_)) {
      rows.push_back(
          std::make_unique<ImapFolderProperties>(store_, EntryKind::kFolder, child->mailbox, tree));
    }
  }
  return MakeTable(std::move(rows), {PR_ENTRYID, PR_DISPLAY_NAME, PR_SUBFOLDERS},
                   store_->settings()->maxPropertySize, ComPtr<IUnknown>(this), table);
}

HRESULT ImapFolder::GetContentsTable(ULONG flags, IMAPITable** table) {
  if (table == nullptr) return MAPI_E_INVALID_PARAMETER;
  *table = nullptr;
  if ((flags & MAPI_UNICODE) != 0) return MAPI_E_BAD_CHARWIDTH;
  uint32_t uidValidity = 0;
  std::vector<uint32_t> uids;
  // The root and the top folder hold no messages, so their table is empty and the server is not
  // asked.
  if (kind_ == EntryKind::kFolder) {
    try {
      const ImapFolderTree tree = store_->link().Folders();
      const ListedFolder* listed = tree.Find(mailbox_);
      // A listed mailbox that cannot be selected gives an empty table, not an error. An unlisted
      // one is tried, and a refusal by the server is returned as the failure.
      if (listed == nullptr || listed->selectable) {
        ImapLink& link = store_->link();
        uids = link.Run([&](imap::Connection& connection) {
          // A mailbox selected earlier shows mail that came since only after the server has
          // told of it, which a NOOP lets it do; a search alone would miss it.
          const bool selectedBefore = link.IsSelected(mailbox_);
          // Whether the mailbox was selected has to be read before this call, which makes it the
          // selected one. After a fresh SELECT the NOOP is not needed, as the server has just
          // reported the mailbox's size.
          uidValidity = link.Select(connection, mailbox_).uid_validity;
          if (selectedBefore) connection.Noop();
          return connection.SearchAll();
        });
      }
    } catch (const imap::Error& error) {
      return Failure(error);
    }
  }
  // The UIDs travel with the UIDVALIDITY they were read under, because a UID identifies a message
  // only together with it.
  return MakeTable(ImapMessageRows(store_, mailbox_, uidValidity, std::move(uids)), {PR_ENTRYID},
                   store_->settings()->maxPropertySize, ComPtr<IUnknown>(this), table);
}

HRESULT ImapFolder::CreateFolder(ULONG folderType, LPSTR name, LPSTR /*comment*/, LPCIID iface,
                                 ULONG flags, IMAPIFolder** folder) {
  if (folder == nullptr || name == nullptr) return MAPI_E_INVALID_PARAMETER;
  *folder = nullptr;
  if ((flags & MAPI_UNICODE) != 0) return MAPI_E_BAD_CHARWIDTH;
  if (folderType == FOLDER_SEARCH || kind_ == EntryKind::kRoot) return MAPI_E_NO_SUPPORT;
  const bool openIfExists = (flags & OPEN_IF_EXISTS) != 0;
  ImapLink& link = store_->link();
  // An existing mailbox and a newly created one are opened the same way; a null `iface` asks for
  // IMAPIFolder.
  const auto open = [&](const std::string& mailbox) {
    return store_->OpenImap(ImapEntryId::Mailbox(mailbox), iface ? iface : &IMAPIFolder::iid,
                            nullptr, reinterpret_cast<IUnknown**>(folder));
  };
  try {
    ImapFolderTree tree = link.Folders();
    // Tested ahead of the children because the loop below compares names exactly and would miss
    // "INBOX" or "inbox". When the tree has no Inbox, the name goes on as an ordinary one.
    if (kind_ == EntryKind::kTop && ::strcasecmp(name, "Inbox") == 0 && tree.Inbox() != nullptr) {
      if (!openIfExists) return MAPI_E_COLLISION;
      return open(tree.Inbox()->mailbox);
    }
    // An empty parent stands for the top folder in both Children and ChildMailbox.
    const std::string parent = kind_ == EntryKind::kTop ? std::string() : mailbox_;
    for (const ListedFolder* child : tree.Children(parent)) {
      if (child->displayName == name) {
        if (!openIfExists) return MAPI_E_COLLISION;
        return open(child->mailbox);
      }
    }
    const std::optional<std::string> mailbox = tree.ChildMailbox(parent, name);
    if (!mailbox) return MAPI_E_INVALID_PARAMETER;
    link.Run([&](imap::Connection& connection) { connection.CreateAndSubscribe(*mailbox); });
    // The link's kept tree predates the new mailbox, and Folders would go on returning it without
    // the folder. This is skipped when CREATE or SUBSCRIBE throws.
    link.ForgetFolders();
    return open(*mailbox);
  } catch (const imap::Error& error) {
    return Failure(error);
  }
}

HRESULT ImapFolder::CopyMessages(LPENTRYLIST messages, LPCIID /*iface*/, LPVOID destination,
                                 ULONG_PTR /*uiParam*/, LPMAPIPROGRESS /*progress*/, ULONG flags) {
  if (messages == nullptr || destination == nullptr ||
      (messages->cValues > 0 && messages->lpbin == nullptr)) {
    return MAPI_E_INVALID_PARAMETER;
  }
  ComPtr<ImapFolder> target;
  // The query comes first in the condition because `target` is usable only after it succeeds; a
  // folder of another class ends here. Both stores must also have the same link, since the move is
  // one command on one connection.
  if (FAILED(static_cast<IUnknown*>(destination)
                 ->QueryInterface(kImplementationIid, target.PutVoid())) ||
      target->kind_ != EntryKind::kFolder ||
      target->store_->settings()->imapLink != store_->settings()->imapLink) {
    return MAPI_E_INVALID_PARAMETER;
  }
  if ((flags & MESSAGE_MOVE) == 0) return MAPI_E_NO_SUPPORT;
  HRESULT result = S_OK;
  for (ULONG i = 0; i < messages->cValues; ++i) {
    const HRESULT hr = MoveOne(messages->lpbin[i], target->mailbox_);
    // A failed entry does not stop the rest: if the second of three fails, the third is still
    // tried and the second's code is returned. An empty list gives S_OK.
    if (FAILED(hr) && SUCCEEDED(result)) result = hr;
  }
  return result;
}

HRESULT ImapFolder::MoveOne(const SBinary& entry, const std::string& target) {
  const std::optional<ImapEntryId> id = DecodeImapEntryId(entry.lpb, entry.cb);
  if (!id) return MAPI_E_INVALID_ENTRYID;
  // The entry must be a message of this very mailbox; the identifier of a folder, or of a message
  // elsewhere, counts as not found.
  if (!id->message || kind_ != EntryKind::kFolder || id->mailbox != mailbox_) {
    return MAPI_E_NOT_FOUND;
  }
  ImapLink& link = store_->link();
  try {
    return link.Run([&](imap::Connection& connection) -> HRESULT {
      // Under another UIDVALIDITY the same UID may belong to a different message, so the number
      // alone must not be used to move one.
      if (link.Select(connection, mailbox_).uid_validity != id->uidValidity) {
        return MAPI_E_NOT_FOUND;
      }
      // Just before the move, as on a Maildir: a message that another client read, deleted
      // or moved since it was seen stays where it is.
      const uint32_t uid = id->uid;
      const std::vector<imap::FetchedMessage> now =
          connection.Fetch(std::span<const uint32_t>(&uid, 1), std::nullopt);
      // An empty answer means the UID is gone. A message seen as unread and since read has state
      // 'r' instead of 'u' and stays too.
      if (now.empty() || SeenStateOf(now.front()) != id->state) return MAPI_E_NOT_FOUND;
      // Journaled, so that the next connection finishes or undoes a move cut short. The
      // target's UIDNEXT may be one known to be no more than it: the journal then compares a
      // few more messages, never fewer.
      const std::optional<uint32_t> known = link.UidNextAtLeast(target);
      const PendingMove pending{mailbox_, id->uidValidity, uid, target,
                                known ? *known : connection.Status(target).uid_next};
      // Has to be recorded before the command is sent; otherwise a connection lost during the move
      // would leave no trace of it to settle.
      const std::string journaled = RecordMove(link.journal(), pending);
      const imap::MoveResult moved = connection.Move(uid, target);
      // Drops the kept copy and raises the link's change count, so the kept counts of both the
      // source and the target folder are asked again.
      link.Forget(mailbox_, uid);
      if (moved.new_uid) link.MovedInto(target, *moved.new_uid);
      // Reached only when the move returned. An imap::Error skips it and leaves the journal entry
      // for ConnectLocked to settle at the next login.
      ForgetMove(journaled);
      return S_OK;
    });
  } catch (const imap::Error& error) {
    return Failure(error);
  }
}

HRESULT ImapFolder::GetLastError(HRESULT result, ULONG flags, LPMAPIERROR* error) {
  return store_->GetLastError(result, flags, error);
}

}  // namespace mapi
