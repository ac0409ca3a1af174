// The message store over an IMAP account.
//
// Its folders are presented as the Maildir store's are (store.h): the root, below it the top
// folder (named by the profile's display name), and below that the Inbox and the subscribed
// mailboxes (imap_folder_tree.h). Identifiers: entry_id.h for the store, root and top folder,
// imap_entry_id.h for mailboxes and messages. A failure of the account gives its result code
// (ResultOf in imap_link.h), and GetLastError on the same thread gives its sentence.
#ifndef PLATFORM_MAPI_IMAP_STORE_H
#define PLATFORM_MAPI_IMAP_STORE_H

#include "entry_id.h"
#include "imap_entry_id.h"
#include "imap_link.h"
#include "platform/mapi.h"
#include "provider.h"
#include "store_base.h"
#include "store_settings.h"

namespace mapi {

class ImapStore final : public StoreBase {
 public:
  explicit ImapStore(SharedSettings settings) : StoreBase(std::move(settings)) {}

  ImapLink& link() const { return *settings()->imapLink; }

  // Opens the root or top folder (`shared`), or the mailbox or message `id`. A mailbox that is
  // not listed, a message that is no longer there or whose mailbox's UIDVALIDITY has changed
  // give MAPI_E_NOT_FOUND.
  HRESULT OpenShared(const EntryId& shared, LPCIID iface, ULONG* objectType, IUnknown** object);
  HRESULT OpenImap(const ImapEntryId& id, LPCIID iface, ULONG* objectType, IUnknown** object);

  HRESULT OpenEntry(ULONG entryIdSize, LPENTRYID entryId, LPCIID iface, ULONG flags,
                    ULONG* objectType, IUnknown** object) override;
  HRESULT CompareEntryIDs(ULONG size1, LPENTRYID id1, ULONG size2, LPENTRYID id2, ULONG flags,
                          ULONG* result) override;
  HRESULT GetLastError(HRESULT result, ULONG flags, LPMAPIERROR* error) override;

 private:
  ~ImapStore() override = default;

  // The Inbox: the account's INBOX mailbox, as the folder tree names it.
  HRESULT InboxEntryId(std::string* bytes) override;
};

class ImapProvider final : public ImapStoreProvider {
 public:
  bool ConfigureStore(const MapiProfile& profile, StoreSettings* settings) const override;
  // Opens the connection (imap_link.h): a logon fails on a wrong password or certificate.
  bool CanLogOn(const StoreSettings& settings) const override;
  HRESULT OpenStore(const SharedSettings& settings, ComPtr<IMsgStore>* store) const override;
  std::string LastLogonFailure() const override;
};

}  // namespace mapi

#endif  // PLATFORM_MAPI_IMAP_STORE_H
