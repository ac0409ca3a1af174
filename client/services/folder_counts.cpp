/*
 * Reads message counts and paths of folders in a message store. FolderCounter opens the default
 * store once; its counting methods then open a folder, let Count read the numbers, and pass the
 * results of both steps to Note, which keeps the first sentence about an unreachable store.
 * InboxPath works on a store the caller supplies and shares PathOf's walk up the folder tree with
 * Inbox.
 */
#include "folder_counts.h"

#include <utility>

#include "platform/mapi_memory.h"
#include "platform/storewick.h"

namespace {

std::string DisplayName(IMAPIProp* object) {
  const PropertyValue name = Property(object, PR_DISPLAY_NAME);
  return name && name->Value.lpszA != nullptr ? name->Value.lpszA : "";
}

ComPtr<IMAPIProp> OpenFolderEntry(IMsgStore* store, const SBinary& id) {
  ComPtr<IUnknown> opened;
  ULONG type = 0;
  ComPtr<IMAPIProp> folder;
  // An entry that is no folder is treated like one that cannot be opened: the pointer stays empty,
  // which ends PathOf's walk.
  if (SUCCEEDED(store->OpenEntry(id.cb, id.lpb, nullptr, 0, &type, opened.Put())) &&
      type == MAPI_FOLDER) {
    opened.As(&folder);
  }
  return folder;
}

// The path of `folder`: the display names of the folders from below the store's root down to
// it, joined by "/".
std::string PathOf(IMsgStore* store, IMAPIFolder* folder) {
  ComPtr<IUnknown> root;
  ULONG type = 0;
  PropertyValue rootId;
  // An empty entry ID asks for the store's root folder. If its ID cannot be had, rootId stays
  // empty, the loop below is skipped and the path is the folder's own name.
  if (SUCCEEDED(store->OpenEntry(0, nullptr, nullptr, 0, &type, root.Put()))) {
    ComPtr<IMAPIProp> rootFolder;
    if (SUCCEEDED(root.As(&rootFolder))) rootId = Property(rootFolder.Get(), PR_ENTRYID);
  }
  std::string path = DisplayName(folder);
  ComPtr<IMAPIProp> current(static_cast<IMAPIProp*>(folder));
  // Climbs parent by parent, putting each name in front: "Inbox", then "Mailbox/Inbox", then a
  // stop because Mailbox's parent is the root, whose own name is left out. The limit of 64 steps
  // ends the walk even if the parents form a loop.
  for (int depth = 0; rootId && depth < 64; ++depth) {
    const PropertyValue parent = Property(current.Get(), PR_PARENT_ENTRYID);
    ULONG atRoot = 1;
    if (!parent ||
        FAILED(store->CompareEntryIDs(parent->Value.bin.cb, parent->Value.bin.lpb,
                                      rootId->Value.bin.cb, rootId->Value.bin.lpb, 0, &atRoot)) ||
        atRoot != 0) {
      break;
    }
    current = OpenFolderEntry(store, parent->Value.bin);
    if (!current) break;
    path = DisplayName(current.Get()) + "/" + path;
  }
  return path;
}

// The folder's counts; `*result` is the failure of reading them, if any.
std::optional<FolderCount> Count(IMAPIFolder* folder, std::string path, HRESULT* result) {
  // Asked for together, so that the store lists the folder once for both counts.
  SizedSPropTagArray<3> tags{3, {PR_CONTENT_COUNT, PR_CONTENT_UNREAD, PR_FOLDER_NEXT_UID}};
  ULONG count = 0;
  PropertyValue values;
  *result = folder->GetProps(AsPropTagArray(tags), 0, &count, values.Put());
  if (FAILED(*result) || !values || count != 3) return std::nullopt;
  // A value the folder cannot give comes back as an error in its place.
  const auto has = [&](ULONG i) { return values.Get()[i].ulPropTag == tags.aulPropTag[i]; };
  // Only the two counts are required; a missing next UID just leaves nextUid empty. The store's
  // own error code is passed on so that Note can recognise a lost connection.
  for (ULONG i : {0u, 1u}) {
    if (!has(i)) {
      const SPropValue& missing = values.Get()[i];
      *result = PROP_TYPE(missing.ulPropTag) == PT_ERROR ? missing.Value.err : MAPI_E_NOT_FOUND;
      return std::nullopt;
    }
  }
  *result = S_OK;
  return FolderCount{std::move(path), values.Get()[0].Value.l, values.Get()[1].Value.l,
                     has(2) ? std::optional<long>(values.Get()[2].Value.l) : std::nullopt};
}

}  // namespace

std::optional<std::string> InboxPath(IMsgStore* store) {
  ComPtr<IMAPIFolder> inbox;
  if (store == nullptr || FAILED(OpenInbox(store, inbox.Put())) || !inbox) return std::nullopt;
  return PathOf(store, inbox.Get());
}

FolderCounter::FolderCounter(IMAPISession* session) {
  // The result is not kept: a store_ left null is the sign of failure that Inbox and Folder test
  // first.
  if (session != nullptr) OpenDefaultMessageStore(session, store_.Put());
}

bool FolderCounter::Note(HRESULT result) const {
  if (SUCCEEDED(result)) return true;
  // Other failures, such as a missing folder, leave no sentence, and a sentence once kept is not
  // replaced. Callers have checked store_ before they get here.
  if (storeFailure_.empty() && (result == MAPI_E_NETWORK_ERROR || result == MAPI_E_LOGON_FAILED)) {
    // The IMAP store keeps one sentence for the failure of any of its objects.
    LPMAPIERROR error = nullptr;
    if (SUCCEEDED(store_->GetLastError(result, 0, &error)) && error != nullptr &&
        error->lpszError != nullptr) {
      storeFailure_ = error->lpszError;
    }
    // Freed only after the text has been copied into storeFailure_.
    MAPIFreeBuffer(error);
  }
  return false;
}

std::optional<FolderCount> FolderCounter::Inbox() const {
  if (!store_) return std::nullopt;
  ComPtr<IMAPIFolder> inbox;
  if (!Note(OpenInbox(store_.Get(), inbox.Put())) || !inbox) return std::nullopt;
  HRESULT result = S_OK;
  std::optional<FolderCount> count = Count(inbox.Get(), PathOf(store_.Get(), inbox.Get()), &result);
  // The connection can also break after the folder was opened, so Count's result is noted as well.
  Note(result);
  return count;
}

std::optional<FolderCount> FolderCounter::Folder(const std::string& path) const {
  if (!store_) return std::nullopt;
  ComPtr<IMAPIFolder> folder;
  if (!Note(OpenFolder(store_.Get(), path, folder.Put())) || !folder) return std::nullopt;
  HRESULT result = S_OK;
  std::optional<FolderCount> count = Count(folder.Get(), path, &result);
  Note(result);
  return count;
}
