/*
 * Opens folders and messages of an IMAP account as MAPI objects and logs profiles on to it.
 * ImapProvider::ConfigureStore comes first: it puts the ImapLink into the settings, which CanLogOn
 * connects and every ImapStore made by OpenStore then works through. OpenEntry sorts an identifier
 * into one of two kinds, handled by OpenShared and OpenImap. Where an imap::Error is caught it
 * becomes a result code or, during logon, a sentence kept for LastLogonFailure.
 */
#include "imap_store.h"

#include <cstring>

#include "imap_folder.h"
#include "imap_message.h"
#include "imap_message_cache.h"
#include "imap_move_journal.h"
#include "store.h"
#include "platform/mapi_imap_account.h"

namespace mapi {
namespace {

// One per thread, so LastLogonFailure has to be called on the thread whose CanLogOn or
// ConfigureStore failed.
thread_local std::string last_logon_failure;

}  // namespace

// Builds the object without asking the server anything, since these entries exist for any account.
HRESULT ImapStore::OpenShared(const EntryId& shared, LPCIID iface, ULONG* objectType,
                              IUnknown** object) {
  ComPtr<IUnknown> opened;
  ULONG type = MAPI_FOLDER;
  switch (shared.kind) {
    case EntryKind::kStore:
      opened = ComPtr<IUnknown>(this);
      type = MAPI_STORE;
      break;
    case EntryKind::kRoot:
    case EntryKind::kTop:
      opened = ComPtr<IUnknown>::Attach(new ImapFolder(ComPtr<ImapStore>(this), shared.kind, {}));
      break;
    default:
      return MAPI_E_INVALID_ENTRYID;  // a Maildir store's
  }
  // Without a requested interface the caller gets the usual one for the type of object.
  const IID& wanted = iface != nullptr     ? *iface
                      : type == MAPI_STORE ? IMsgStore::iid
                                           : IMAPIFolder::iid;
  // QueryInterface gives the caller a reference of its own; the one in `opened` is dropped on
  // return, which also frees a new object when the interface is refused.
  if (FAILED(opened->QueryInterface(wanted, reinterpret_cast<void**>(object)))) {
    return MAPI_E_INTERFACE_NOT_SUPPORTED;
  }
  if (objectType != nullptr) *objectType = type;
  return S_OK;
}

// Folders are looked up in the link's folder tree; messages are taken from what the link has kept,
// else fetched over the connection.
HRESULT ImapStore::OpenImap(const ImapEntryId& id, LPCIID iface, ULONG* objectType,
                            IUnknown** object) {
  ComPtr<IUnknown> opened;
  try {
    if (!id.message) {
      if (link().Folders().Find(id.mailbox) == nullptr) return MAPI_E_NOT_FOUND;
      opened = ComPtr<IUnknown>::Attach(
          new ImapFolder(ComPtr<ImapStore>(this), EntryKind::kFolder, id.mailbox));
    } else {
      std::optional<imap::FetchedMessage> fetched = link().Kept(id.mailbox, id.uidValidity, id.uid);
      if (!fetched) {
        fetched =
            link().Run([&](imap::Connection& connection) -> std::optional<imap::FetchedMessage> {
              // Under another UIDVALIDITY the same UID may name a different message, so the
              // identifier no longer counts.
              if (link().Select(connection, id.mailbox).uid_validity != id.uidValidity) {
                return std::nullopt;
              }
              const uint32_t uid = id.uid;
              // One byte more than the limit is asked for, so that a text over the limit differs
              // from one exactly at it: with a limit of 1000, a longer text arrives as 1001 bytes.
              // ConfigureStore gives the link the same figure.
              std::vector<imap::FetchedMessage> one = FetchThroughCache(
                  connection, settings()->imapCache, id.mailbox, id.uidValidity,
                  std::span<const uint32_t>(&uid, 1), settings()->maxPropertySize + std::size_t{1});
              if (one.empty()) return std::nullopt;
              return std::move(one.front());
            });
      }
      if (!fetched) return MAPI_E_NOT_FOUND;
      opened = ComPtr<IUnknown>::Attach(new ImapMessage(ComPtr<ImapStore>(this), id.mailbox,
                                                        id.uidValidity, std::move(*fetched)));
    }
  } catch (const imap::Error& error) {
    return Failure(error);
  }
  const ULONG type = id.message ? MAPI_MESSAGE : MAPI_FOLDER;
  const IID& wanted = iface != nullptr ? *iface : id.message ? IMessage::iid : IMAPIFolder::iid;
  if (FAILED(opened->QueryInterface(wanted, reinterpret_cast<void**>(object)))) {
    return MAPI_E_INTERFACE_NOT_SUPPORTED;
  }
  if (objectType != nullptr) *objectType = type;
  return S_OK;
}

HRESULT ImapStore::OpenEntry(ULONG entryIdSize, LPENTRYID entryId, LPCIID iface, ULONG /*flags*/,
                             ULONG* objectType, IUnknown** object) {
  if (object == nullptr) return MAPI_E_INVALID_PARAMETER;
  *object = nullptr;
  // No identifier means the root folder; CompareEntryIDs follows the same rule.
  if (entryIdSize == 0 || entryId == nullptr) {
    return OpenShared(EntryId::Root(), iface, objectType, object);
  }
  // The identifiers shared with the Maildir store are tried first, and only what they do not match
  // is decoded as a mailbox or message.
  if (const std::optional<EntryId> shared = DecodeEntryId(entryId, entryIdSize)) {
    return OpenShared(*shared, iface, objectType, object);
  }
  const std::optional<ImapEntryId> id = DecodeImapEntryId(entryId, entryIdSize);
  if (!id) return MAPI_E_INVALID_ENTRYID;
  return OpenImap(*id, iface, objectType, object);
}

HRESULT ImapStore::CompareEntryIDs(ULONG size1, LPENTRYID id1, ULONG size2, LPENTRYID id2,
                                   ULONG /*flags*/, ULONG* result) {
  if (result == nullptr) return MAPI_E_INVALID_PARAMETER;
  *result = 0;
  // At most one of the two is set; neither is when the bytes decode as no known identifier.
  struct Decoded {
    std::optional<EntryId> shared;
    std::optional<ImapEntryId> imap;
  };
  const auto decode = [](ULONG size, LPENTRYID bytes) {
    Decoded decoded;
    if (size == 0 || bytes == nullptr) {
      decoded.shared = EntryId::Root();
    } else if (!(decoded.shared = DecodeEntryId(bytes, size))) {
      decoded.imap = DecodeImapEntryId(bytes, size);
    }
    return decoded;
  };
  const Decoded first = decode(size1, id1);
  const Decoded second = decode(size2, id2);
  // An unreadable identifier is an error, not merely an unequal one.
  if ((!first.shared && !first.imap) || (!second.shared && !second.imap)) {
    return MAPI_E_INVALID_ENTRYID;
  }
  // Identifiers of different kinds pass both tests by and keep the result 0, not equal.
  if (first.shared && second.shared) *result = SameEntry(*first.shared, *second.shared) ? 1 : 0;
  if (first.imap && second.imap) *result = SameImapEntry(*first.imap, *second.imap) ? 1 : 0;
  return S_OK;
}

HRESULT ImapStore::InboxEntryId(std::string* bytes) {
  // The name used when the folder tree lists no Inbox.
  std::string inbox = "INBOX";
  try {
    // Held in a local because Inbox() is a pointer that is used after the call.
    const ImapFolderTree tree = link().Folders();
    if (tree.Inbox() != nullptr) inbox = tree.Inbox()->mailbox;
  } catch (const imap::Error& error) {
    return Failure(error);
  }
  *bytes = EncodeImapEntryId(ImapEntryId::Mailbox(inbox));
  return S_OK;
}

HRESULT ImapStore::GetLastError(HRESULT result, ULONG flags, LPMAPIERROR* error) {
  if (error == nullptr) return MAPI_E_INVALID_PARAMETER;
  *error = nullptr;
  // The sentences are 8-bit strings only, so a request for wide ones is refused.
  if ((flags & MAPI_UNICODE) != 0) return MAPI_E_BAD_CHARWIDTH;
  const std::string sentence = LastFailureText(result);
  // With nothing recorded for this result the call succeeds and leaves `*error` null.
  if (sentence.empty()) return S_OK;
  return NewMapiError(sentence, "IMAP store", 0, error);
}

bool ImapProvider::CanLogOn(const StoreSettings& settings) const {
  // Cleared first, so that an earlier failure is not reported for this logon.
  last_logon_failure.clear();
  if (!settings.imapLink) return false;
  try {
    settings.imapLink->Connect();
    return true;
  } catch (const imap::Error& error) {
    last_logon_failure = error.what();
    return false;
  }
}

HRESULT ImapProvider::OpenStore(const SharedSettings& settings, ComPtr<IMsgStore>* store) const {
  if (!settings->imapLink) return MAPI_E_LOGON_FAILED;
  *store = ComPtr<IMsgStore>::Attach(new ImapStore(settings));
  return S_OK;
}

// Fills in the account, the cache directory and the link, in that order, as each later step uses
// what the earlier ones set. An account that cannot be parsed returns false before the cache
// directory and link are touched.
bool ImapProvider::ConfigureStore(const MapiProfile& profile, StoreSettings* settings) const {
  last_logon_failure.clear();
  try {
    settings->imap = ImapAccountOfProfile(profile);
  } catch (const imap::Error& error) {
    last_logon_failure = error.what();
    return false;
  }
  settings->imapCache = ImapCacheDirectory(*settings->imap);
  // Shared ownership lets every store opened with these settings use one link.
  settings->imapLink =
      std::make_shared<ImapLink>(*settings->imap, ImapJournalDirectory(*settings->imap),
                                 settings->imapCache, std::size_t{settings->maxPropertySize} + 1);
  return true;
}

// Empty when this thread's last logon step raised no imap::Error.
std::string ImapProvider::LastLogonFailure() const { return last_logon_failure; }

}  // namespace mapi
