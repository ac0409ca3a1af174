#include "store.h"

#include <cstring>
#include <string>

#include "errno_result.h"
#include "folder.h"
#include "maildir_folders.h"
#include "maildir_links.h"
#include "maildir_provider.h"
#include "maildir_transfer.h"
#include "message.h"

namespace mapi {
namespace {

// The last failure of Open on this thread that the store can say more about.
struct OpenFailure {
  const Store* store = nullptr;
  HRESULT result = S_OK;
  int error = 0;
  std::string directory;  // the folder that could not be looked through
};
thread_local OpenFailure last_open_failure;

}  // namespace

Store::Store(SharedSettings settings) : StoreBase(std::move(settings)) {}

HRESULT Store::Open(const EntryId& id, LPCIID iface, ULONG* objectType, IUnknown** object) {
  if (object == nullptr) return MAPI_E_INVALID_PARAMETER;
  *object = nullptr;
  ComPtr<IUnknown> opened;
  ULONG type = 0;
  switch (id.kind) {
    case EntryKind::kStore:
      opened = ComPtr<IUnknown>(this);
      type = MAPI_STORE;
      break;
    case EntryKind::kRoot:
    case EntryKind::kTop:
    case EntryKind::kFolder:
      if (id.kind == EntryKind::kFolder && !FolderExists(settings()->maildir, id.folder)) {
        return MAPI_E_NOT_FOUND;
      }
      opened = ComPtr<IUnknown>::Attach(new Folder(ComPtr<Store>(this), id));
      type = MAPI_FOLDER;
      break;
    case EntryKind::kMessage: {
      const std::string directory = FolderDirectory(settings()->maildir, id.folder);
      // Usually the file is where the identifier saw it, and a look at each name on its way
      // down from the Maildir says that it is there and inside.
      if (id.file && IsValidUniqueName(id.unique) && UniqueNameOf(id.file->name) == id.unique &&
          IsValidMessageFileName(id.file->name) &&
          IsPlainFileInside(settings()->maildir, MessagePath(directory, *id.file))) {
        opened = ComPtr<IUnknown>::Attach(new Message(ComPtr<Store>(this), id.folder, *id.file));
        type = MAPI_MESSAGE;
        break;
      }
      int listingError = 0;
      std::optional<MessageFile> file = LocateMessage(directory, id.unique, id.file, &listingError);
      if (!file && listingError != 0) {
        const HRESULT result = ResultFromErrno(listingError);
        last_open_failure = OpenFailure{this, result, listingError, directory};
        return result;
      }
      if (!file || !CheckInside(settings()->maildir, MessagePath(directory, *file))) {
        return MAPI_E_NOT_FOUND;
      }
      opened = ComPtr<IUnknown>::Attach(new Message(ComPtr<Store>(this), id.folder, *file));
      type = MAPI_MESSAGE;
      break;
    }
  }
  const IID& wanted = iface != nullptr      ? *iface
                      : type == MAPI_STORE  ? IMsgStore::iid
                      : type == MAPI_FOLDER ? IMAPIFolder::iid
                                            : IMessage::iid;
  if (HRESULT hr = opened->QueryInterface(wanted, reinterpret_cast<void**>(object)); FAILED(hr)) {
    return MAPI_E_INTERFACE_NOT_SUPPORTED;
  }
  if (objectType != nullptr) *objectType = type;
  return S_OK;
}

HRESULT Store::GetLastError(HRESULT result, ULONG flags, LPMAPIERROR* error) {
  if (error == nullptr) return MAPI_E_INVALID_PARAMETER;
  *error = nullptr;
  if ((flags & MAPI_UNICODE) != 0) return MAPI_E_BAD_CHARWIDTH;
  const OpenFailure& last = last_open_failure;
  if (last.store != this || !FAILED(result) || last.result != result) return S_OK;
  char buffer[256];
  return NewMapiError(last.directory + ": " + ::strerror_r(last.error, buffer, sizeof buffer),
                      "Maildir store", last.error, error);
}

HRESULT Store::OpenEntry(ULONG entryIdSize, LPENTRYID entryId, LPCIID iface, ULONG /*flags*/,
                         ULONG* objectType, IUnknown** object) {
  if (object == nullptr) return MAPI_E_INVALID_PARAMETER;
  *object = nullptr;
  // Either a zero size or a null pointer is enough to mean the root folder.
  if (entryIdSize == 0 || entryId == nullptr) {
    return Open(EntryId::Root(), iface, objectType, object);
  }
  const std::optional<EntryId> id = DecodeEntryId(entryId, entryIdSize);
  if (!id) return MAPI_E_INVALID_ENTRYID;
  return Open(*id, iface, objectType, object);
}

HRESULT Store::CompareEntryIDs(ULONG size1, LPENTRYID id1, ULONG size2, LPENTRYID id2,
                               ULONG /*flags*/, ULONG* result) {
  if (result == nullptr) return MAPI_E_INVALID_PARAMETER;
  *result = 0;
  // Treats an empty identifier as OpenEntry does, so both calls agree on what it names. The
  // entries are compared without checking that they exist.
  const auto decode = [](ULONG size, LPENTRYID bytes) {
    return size == 0 || bytes == nullptr ? std::optional(EntryId::Root())
                                         : DecodeEntryId(bytes, size);
  };
  const std::optional<EntryId> first = decode(size1, id1);
  const std::optional<EntryId> second = decode(size2, id2);
  if (!first || !second) return MAPI_E_INVALID_ENTRYID;
  *result = SameEntry(*first, *second) ? 1 : 0;
  return S_OK;
}

HRESULT Store::InboxEntryId(std::string* bytes) {
  *bytes = EncodeEntryId(EntryId::Folder(""));
  return S_OK;
}

void SettleInterruptedMoves(const StoreSettings& settings) {
  // The folder with the empty name is settled by its own call, apart from those that ListFolders
  // returns.
  RecoverInterruptedMoves(FolderDirectory(settings.maildir, ""));
  for (const std::string& folder : ListFolders(settings.maildir)) {
    RecoverInterruptedMoves(FolderDirectory(settings.maildir, folder));
  }
}

HRESULT OpenMaildirStore(StoreSettings settings, IMsgStore** store) {
  if (store == nullptr) return MAPI_E_INVALID_PARAMETER;
  ComPtr<IMsgStore> opened;
  const HRESULT hr = MaildirProvider().OpenStore(
      std::make_shared<const StoreSettings>(std::move(settings)), &opened);
  *store = opened.Detach();
  return hr;
}

}  // namespace mapi
