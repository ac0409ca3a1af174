/*
 * Presents the levels of a Maildir store as MAPI folders: property reads, contents and hierarchy
 * tables, folder creation, and copying or moving messages. Reads go through a
 * FolderPropertySource, made new for a GetProps call or for a hierarchy row, while the Folder
 * object keeps only its identifier, its store and some state for transfers. CopyMessages prepares
 * the target's directories, passes the entries one by one to TransferOne, and then records the
 * first failure under a mutex. GetLastError turns that record into text, so it has something to
 * say only after a failed CopyMessages.
 */
#include "folder.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <strings.h>

#include "errno_result.h"
#include "maildir_folders.h"
#include "maildir_message_file.h"
#include "maildir_subscriptions.h"
#include "maildir_transfer.h"
#include "message.h"
#include "message_file_list.h"
#include "table.h"

namespace mapi {
namespace {

constexpr const char* kInboxName = "Inbox";
constexpr ULONG FOLDER_SEARCH = 2;
// Attempts at a copy whose source file another program renames meanwhile.
constexpr int kTransferAttempts = 3;

using FolderList = std::shared_ptr<const std::vector<std::string>>;

constexpr const char* kComponent = "Maildir store";

// The reason for a failed transfer, for people.
std::string TransferErrorText(int error) {
  switch (error) {
    case ENOLINK:
      return "the message is a relative symbolic link that would not lead to it from there";
    case ELOOP:
      return "the message is a symbolic link, which is not moved to another file system";
    default: {
      // This relies on the GNU strerror_r, which returns the text's address and may leave the
      // buffer unused. The result becomes a std::string before the buffer goes out of scope.
      char buffer[256];
      return ::strerror_r(error, buffer, sizeof buffer);
    }
  }
}

// A copy of `text` allocated with `parent`.
LPSTR CopyString(const std::string& text, void* parent) {
  // Memory from MAPIAllocateMore is released together with its parent, so nobody frees the copy
  // separately. The extra byte holds the terminating zero. Null means the allocation failed, which
  // the caller has to check.
  void* copy = nullptr;
  if (FAILED(MAPIAllocateMore(static_cast<ULONG>(text.size() + 1), parent, &copy))) return nullptr;
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return static_cast<LPSTR>(copy);
}

FolderList ReadFolderList(const std::string& maildir) {
  return std::make_shared<const std::vector<std::string>>(ListFolders(maildir));
}

// Computes one folder's properties on demand, so a caller that wants just the name pays for no
// directory listing. The folder list may be shared with the other rows of a table, or null until
// HasSubfolders needs it.
class FolderPropertySource final : public PropertySource {
 public:
  FolderPropertySource(SharedSettings settings, EntryId id, FolderList folders)
      : settings_(std::move(settings)), id_(std::move(id)), folders_(std::move(folders)) {}

  std::vector<ULONG> Tags() const override {
    return {PR_ENTRYID,    PR_PARENT_ENTRYID, PR_DISPLAY_NAME,  PR_OBJECT_TYPE,
            PR_SUBFOLDERS, PR_CONTENT_COUNT,  PR_CONTENT_UNREAD};
  }

  Property Get(ULONG tag) override {
    switch (tag) {
      case PR_ENTRYID:
        return {tag, Binary{EncodeEntryId(id_)}};
      case PR_PARENT_ENTRYID:
        return {tag, Binary{EncodeEntryId(Parent())}};
      case PR_DISPLAY_NAME:
        return {tag, DisplayName()};
      case PR_OBJECT_TYPE:
        return {tag, static_cast<LONG>(MAPI_FOLDER)};
      case PR_SUBFOLDERS:
        return {tag, HasSubfolders()};
      case PR_CONTENT_COUNT:
        return {tag, Counts().messages};
      case PR_CONTENT_UNREAD:
        return {tag, Counts().unread};
      default:
        return Property::Error(tag, MAPI_E_NOT_FOUND);
    }
  }

 private:
  EntryId Parent() const {
    switch (id_.kind) {
      case EntryKind::kFolder: {
        // The Inbox has the empty name but sits below the top folder, beside the first level of
        // Maildir++ folders. A first-level folder reaches the same answer through its empty parent
        // name.
        if (id_.folder.empty()) return EntryId::Top();
        std::string parent = ParentFolderName(id_.folder);
        return parent.empty() ? EntryId::Top() : EntryId::Folder(std::move(parent));
      }
      default:
        return EntryId::Root();  // the root is its own parent
    }
  }

  std::string DisplayName() const {
    switch (id_.kind) {
      case EntryKind::kTop:
        return settings_->displayName;
      case EntryKind::kFolder:
        return id_.folder.empty() ? kInboxName : FolderDisplayName(id_.folder);
      default:
        return {};
    }
  }

  bool HasSubfolders() {
    // The root holds the top folder and the top folder holds the Inbox, so both have a child even
    // in an empty Maildir. This has to agree with what Subfolders lists.
    if (id_.kind != EntryKind::kFolder) return true;
    if (id_.folder.empty()) return false;
    if (!folders_) folders_ = ReadFolderList(settings_->maildir);
    // The trailing dot keeps the match to whole name parts: for "Work" the prefix is "Work.",
    // which finds "Work.Old" but not "Workshop".
    const std::string prefix = id_.folder + ".";
    return std::any_of(folders_->begin(), folders_->end(),
                       [&](const std::string& name) { return name.starts_with(prefix); });
  }

  struct MessageCounts {
    LONG messages = 0;
    LONG unread = 0;
  };

  // Both counts come from one listing of the folder, made when the first is asked for; the
  // source lives for one GetProps call or one table row, so they are never stale.
  const MessageCounts& Counts() {
    if (!counts_) {
      MessageCounts counts;
      // The root and the top folder keep zero for both counts. Their folder name is empty like the
      // Inbox's, so without this test they would report the Inbox's messages.
      if (id_.kind == EntryKind::kFolder) {
        const MessageFileList files =
            ListMessageFiles(settings_->maildir, FolderDirectory(settings_->maildir, id_.folder));
        counts.messages = static_cast<LONG>(files.size());
        MessageFileList::NameBuffer name;
        for (std::size_t i = 0; i < files.size(); ++i) {
          if (!IsRead(files.DirectoryAt(i), files.NameAt(i, name))) ++counts.unread;
        }
      }
      counts_ = counts;
    }
    return *counts_;
  }

  // Drops the counts but keeps the folder list; the next request for a count lists the directory
  // again.
  void ReleaseCachedValues() override { counts_.reset(); }

  const SharedSettings settings_;
  const EntryId id_;
  FolderList folders_;
  std::optional<MessageCounts> counts_;
};

// The identifiers of the folders directly below `id`.
std::vector<EntryId> Subfolders(const EntryId& id, const std::vector<std::string>& folders) {
  std::vector<EntryId> children;
  switch (id.kind) {
    case EntryKind::kRoot:
      children.push_back(EntryId::Top());
      break;
    case EntryKind::kTop:
      children.push_back(EntryId::Folder(""));
      for (std::string& name : ChildFolders(folders, "")) {
        children.push_back(EntryId::Folder(std::move(name)));
      }
      break;
    case EntryKind::kFolder:
      // The Inbox has no children here. Without this stop its empty name would go to ChildFolders,
      // which answers it with the first-level folders, and they would appear below the Inbox as
      // well as below the top folder.
      if (id.folder.empty()) break;
      for (std::string& name : ChildFolders(folders, id.folder)) {
        children.push_back(EntryId::Folder(std::move(name)));
      }
      break;
    default:
      break;
  }
  return children;
}

}  // namespace

Folder::Folder(ComPtr<Store> store, EntryId id) : store_(std::move(store)), id_(std::move(id)) {}

HRESULT Folder::QueryInterface(REFIID riid, void** object) {
  // The caller receives a Folder pointer, not an interface pointer, and owns the reference added
  // here. A null `object` falls through to the general lookup below.
  if (object != nullptr && riid == kImplementationIid) {
    AddRef();
    *object = this;
    return S_OK;
  }
  return QueryInterfaces<IMAPIFolder, IMAPIContainer, IMAPIProp, IUnknown>(this, riid, object);
}

HRESULT Folder::GetProps(LPSPropTagArray tags, ULONG flags, ULONG* count, LPSPropValue* values) {
  std::unique_ptr<PropertySource> properties = FolderProperties(store_->settings(), id_);
  return GetPropsOf(*properties, tags, flags, store_->settings()->maxPropertySize, count, values);
}

HRESULT Folder::GetContentsTable(ULONG flags, IMAPITable** table) {
  if (table == nullptr) return MAPI_E_INVALID_PARAMETER;
  *table = nullptr;
  if ((flags & MAPI_UNICODE) != 0) return MAPI_E_BAD_CHARWIDTH;
  MessageFileList files;
  // For the root and the top folder the list stays empty, which gives a table without rows rather
  // than an error.
  if (HoldsMessages()) files = ListMessageFiles(store_->settings()->maildir, Directory());
  return MakeTable(MessageRows(store_->settings(), id_.folder, std::move(files)), {PR_ENTRYID},
                   store_->settings()->maxPropertySize, ComPtr<IUnknown>(this), table);
}

HRESULT Folder::GetHierarchyTable(ULONG flags, IMAPITable** table) {
  if (table == nullptr) return MAPI_E_INVALID_PARAMETER;
  *table = nullptr;
  if ((flags & MAPI_UNICODE) != 0) return MAPI_E_BAD_CHARWIDTH;
  // One snapshot serves the child list and every row. PR_SUBFOLDERS is among the default columns,
  // so without it each Maildir++ row would read the whole Maildir again.
  const FolderList folders = ReadFolderList(store_->settings()->maildir);
  std::vector<std::unique_ptr<PropertySource>> rows;
  for (EntryId& child : Subfolders(id_, *folders)) {
    rows.push_back(FolderProperties(store_->settings(), std::move(child), folders));
  }
  return MakeTable(std::move(rows), {PR_ENTRYID, PR_DISPLAY_NAME, PR_SUBFOLDERS},
                   store_->settings()->maxPropertySize, ComPtr<IUnknown>(this), table);
}

HRESULT Folder::CreateFolder(ULONG folderType, LPSTR name, LPSTR /*comment*/, LPCIID iface,
                             ULONG flags, IMAPIFolder** folder) {
  if (folder == nullptr || name == nullptr) return MAPI_E_INVALID_PARAMETER;
  *folder = nullptr;
  if ((flags & MAPI_UNICODE) != 0) return MAPI_E_BAD_CHARWIDTH;
  if (folderType == FOLDER_SEARCH) return MAPI_E_NO_SUPPORT;
  const bool openIfExists = (flags & OPEN_IF_EXISTS) != 0;
  const std::string& maildir = store_->settings()->maildir;

  // Stays empty below the top folder, which makes the new folder a first-level one.
  std::string parent;
  if (id_.kind == EntryKind::kTop) {
    // The Inbox is addressed by the empty name, so it is answered here, before a folder name is
    // built from the text. "INBOX" with OPEN_IF_EXISTS opens the Inbox; without the flag it
    // collides.
    if (::strcasecmp(name, kInboxName) == 0) {
      if (!openIfExists) return MAPI_E_COLLISION;
      return store_->Open(EntryId::Folder(""), iface ? iface : &IMAPIFolder::iid, nullptr,
                          reinterpret_cast<IUnknown**>(folder));
    }
  } else if (id_.kind == EntryKind::kFolder && !id_.folder.empty()) {
    parent = id_.folder;
  } else {
    return MAPI_E_NO_SUPPORT;  // the root and the Inbox
  }

  const std::optional<std::string> child = ChildFolderName(parent, name);
  if (!child) return MAPI_E_INVALID_PARAMETER;
  if (!openIfExists && FolderExists(maildir, *child)) return MAPI_E_COLLISION;
  // Two callers can both pass the existence check above. `created` tells which of them made the
  // folder, so the other still gets a collision unless it asked for OPEN_IF_EXISTS.
  bool created = false;
  if (int error = MakeFolderDirectories(maildir, *child, &created)) return ResultFromErrno(error);
  if (!created && !openIfExists) return MAPI_E_COLLISION;  // made by someone else meanwhile
  // So that IMAP clients show it; without the entry the folder still works.
  if (created) SubscribeFolder(maildir, *child);
  return store_->Open(EntryId::Folder(*child), iface ? iface : &IMAPIFolder::iid, nullptr,
                      reinterpret_cast<IUnknown**>(folder));
}

HRESULT Folder::CopyMessages(LPENTRYLIST messages, LPCIID /*iface*/, LPVOID destination,
                             ULONG_PTR /*uiParam*/, LPMAPIPROGRESS /*progress*/, ULONG flags) {
  // A null array is accepted when the count is zero; such a call has no entries to transfer.
  // `destination` arrives untyped and must point to a COM object, since it is used as an IUnknown
  // right away.
  if (messages == nullptr || destination == nullptr ||
      (messages->cValues > 0 && messages->lpbin == nullptr)) {
    return MAPI_E_INVALID_PARAMETER;
  }
  ComPtr<Folder> target;
  if (FAILED(static_cast<IUnknown*>(destination)
                 ->QueryInterface(kImplementationIid, target.PutVoid())) ||
      !target->HoldsMessages()) {
    return MAPI_E_INVALID_PARAMETER;
  }
  // These two describe the first failure together. If the second of three entries fails for lack
  // of space and the third is not found, the third is still tried, but the lack of space is
  // reported.
  HRESULT result = S_OK;
  int resultErrno = 0;
  if (int error = target->MakeDirectoriesForMessages(false)) {
    result = ResultFromErrno(error);
    resultErrno = error;
  } else {
    // Once for the folder object (each scan opens the Inbox anew): a listing of tmp/ for every
    // move found nothing nearly always.
    if ((flags & MESSAGE_MOVE) != 0 && HoldsMessages() && !movesRecovered_.exchange(true)) {
      // `exchange` lets a single call through even when several threads move messages at once. It
      // is tested last, so a plain copy does not use up the one run.
      RecoverInterruptedMoves(Directory());
    }
    for (ULONG i = 0; i < messages->cValues; ++i) {
      int transferError = 0;
      HRESULT hr = TransferOne(messages->lpbin[i], *target.Get(), flags, &transferError);
      // The target's directories were checked before an earlier call: should they have gone
      // since, they are made again and the message tried once more, as a check before every
      // call would have done.
      if (transferError == ENOENT && target->MakeDirectoriesForMessages(true) == 0) {
        // Cleared because TransferOne sets it only once it reaches TransferMessage. A retry that
        // fails earlier would otherwise be reported with the old ENOENT.
        transferError = 0;
        hr = TransferOne(messages->lpbin[i], *target.Get(), flags, &transferError);
      }
      if (FAILED(hr) && SUCCEEDED(result)) {
        result = hr;
        resultErrno = transferError;
      }
    }
  }
  // The lock covers just the record, not the transfers. A successful call overwrites an earlier
  // failure, so GetLastError then has nothing to report.
  const std::lock_guard<std::mutex> lock(lastErrorMutex_);
  lastResult_ = result;
  lastErrno_ = resultErrno;
  return result;
}

HRESULT Folder::GetLastError(HRESULT result, ULONG flags, LPMAPIERROR* error) {
  if (error == nullptr) return MAPI_E_INVALID_PARAMETER;
  *error = nullptr;
  if ((flags & MAPI_UNICODE) != 0) return MAPI_E_BAD_CHARWIDTH;
  int lastErrno = 0;
  {
    const std::lock_guard<std::mutex> lock(lastErrorMutex_);
    // The caller's result must equal the recorded one, so that a failure of some other method is
    // not explained with this errno. The value is copied out so that formatting and allocation run
    // without the lock.
    if (FAILED(lastResult_) && lastResult_ == result) lastErrno = lastErrno_;
  }
  if (lastErrno == 0) return S_OK;
  void* buffer = nullptr;
  if (HRESULT hr = MAPIAllocateBuffer(sizeof(MAPIERROR), &buffer); FAILED(hr)) return hr;
  auto* details = static_cast<LPMAPIERROR>(buffer);
  *details = MAPIERROR{MAPI_ERROR_VERSION, CopyString(TransferErrorText(lastErrno), buffer),
                       CopyString(kComponent, buffer), static_cast<ULONG>(lastErrno), 0};
  // Both strings hang on `buffer`, so freeing it also releases whichever of them was allocated. On
  // success the caller likewise frees the whole structure with one call.
  if (details->lpszError == nullptr || details->lpszComponent == nullptr) {
    MAPIFreeBuffer(buffer);
    return MAPI_E_NOT_ENOUGH_MEMORY;
  }
  *error = details;
  return S_OK;
}

HRESULT Folder::TransferOne(const SBinary& entry, Folder& destination, ULONG flags, int* error) {
  const std::optional<EntryId> id = DecodeEntryId(entry.lpb, entry.cb);
  if (!id) return MAPI_E_INVALID_ENTRYID;
  // The unique name is looked up in this folder's directory only, so an identifier from another
  // folder is refused first. `*error` stays untouched, hence CopyMessages neither retries nor
  // records an errno.
  if (!HoldsMessages() || id->kind != EntryKind::kMessage || id->folder != id_.folder) {
    return MAPI_E_NOT_FOUND;
  }
  const std::string source = Directory();
  if ((flags & MESSAGE_MOVE) != 0) {
    // Exactly the file the identifier saw: a rename of a name that has gone fails, so a
    // message whose flags another program changed meanwhile stays where it is.
    const std::optional<MessageFile> file = id->file ? id->file : LocateMessage(source, id->unique);
    if (!file) return MAPI_E_NOT_FOUND;
    *error = TransferMessage(source, *file, destination.Directory(), TransferMode::kMove, nullptr);
    return ResultFromErrno(*error);
  }
  // A copy takes the message as it is now, wherever another program renamed it.
  std::optional<MessageFile> hint = id->file;
  for (int attempt = 0; attempt < kTransferAttempts; ++attempt) {
    std::optional<MessageFile> file = LocateMessage(source, id->unique, hint);
    if (!file) return MAPI_E_NOT_FOUND;
    *error = TransferMessage(source, *file, destination.Directory(), TransferMode::kCopy, nullptr);
    // Success and every error but ENOENT end the loop at once. ENOENT can also mean that the
    // target's directory has gone; it then remains in `*error` after the last attempt, and
    // CopyMessages makes the directories again.
    if (*error != ENOENT) return ResultFromErrno(*error);
    hint.reset();  // renamed by another program meanwhile: look again
  }
  return MAPI_E_NOT_FOUND;
}

int Folder::MakeDirectoriesForMessages(bool again) {
  if (!again && directoriesMade_.load()) return 0;
  const std::string& maildir = store_->settings()->maildir;
  bool created = false;
  if (int error = MakeFolderDirectories(maildir, id_.folder, &created)) return error;
  if (created) SubscribeFolder(maildir, id_.folder);
  // Set only after success, so a failed attempt is repeated by the next call instead of being
  // remembered as done.
  directoriesMade_ = true;
  return 0;
}

// The root and the top folder have an empty folder name too and would yield the Inbox's directory,
// so check HoldsMessages before using this path.
std::string Folder::Directory() const {
  return FolderDirectory(store_->settings()->maildir, id_.folder);
}

std::unique_ptr<PropertySource> FolderProperties(SharedSettings settings, EntryId id,
                                                 FolderList folders) {
  return std::make_unique<FolderPropertySource>(std::move(settings), std::move(id),
                                                std::move(folders));
}

}  // namespace mapi
