// The message store over one Maildir.
//
// The store's folders: the root (empty display name, its own parent), below it the top folder
// (named by the profile's display name), and below that the Inbox and the Maildir++ folders
// (see maildir_folders.h). Objects opened from the store keep it alive.
#ifndef PLATFORM_MAPI_STORE_H
#define PLATFORM_MAPI_STORE_H

#include <memory>

#include "entry_id.h"
#include "platform/mapi.h"
#include "store_base.h"
#include "store_settings.h"

namespace mapi {

class Store final : public StoreBase {
 public:
  explicit Store(SharedSettings settings);

  // Opens what `id` names as `iface` (null: the object's own interface). A folder or message
  // that does not exist gives MAPI_E_NOT_FOUND, and so does one that leads outside the Maildir
  // through a symbolic link (maildir_links.h). A message whose folder could not be looked
  // through (too many open files, say) gives that error's result code, and GetLastError on
  // the same thread says why ("<folder directory>: <reason>").
  HRESULT Open(const EntryId& id, LPCIID iface, ULONG* objectType, IUnknown** object);

  // An identifier that is not one of this store's gives MAPI_E_INVALID_ENTRYID.
  HRESULT OpenEntry(ULONG entryIdSize, LPENTRYID entryId, LPCIID iface, ULONG flags,
                    ULONG* objectType, IUnknown** object) override;
  // An empty identifier is the root folder's; one that is not this store's gives
  // MAPI_E_INVALID_ENTRYID.
  HRESULT CompareEntryIDs(ULONG size1, LPENTRYID id1, ULONG size2, LPENTRYID id2, ULONG flags,
                          ULONG* result) override;
  // Why the calling thread's last OpenEntry failed with `result`, when the store knows more
  // than the code: readers on several threads share one store, so each thread has its own.
  HRESULT GetLastError(HRESULT result, ULONG flags, LPMAPIERROR* error) override;

 private:
  ~Store() override = default;

  // The Inbox: the Maildir itself.
  HRESULT InboxEntryId(std::string* bytes) override;
};

// Settles the moves that a dead process left half done in any folder of the Maildir
// (maildir_transfer.h). Every opening of a store runs it first, so that a message claimed by a
// killed move is back in its folder, or in the target, before anyone reads a table.
void SettleInterruptedMoves(const StoreSettings& settings);

// Opens the store of the Maildir that `settings` describe, after SettleInterruptedMoves; the
// caller gets one reference.
HRESULT OpenMaildirStore(StoreSettings settings, IMsgStore** store);

}  // namespace mapi

#endif  // PLATFORM_MAPI_STORE_H
