// The message store over one Maildir.
//
// The store's folders: the root (empty display name, its own parent), below it the top folder
// (named by the profile's display name), and below that the Inbox and the Maildir++ folders
// (see maildir_folders.h). Objects opened from the store keep it alive.
#ifndef PLATFORM_MAPI_STORE_H
#define PLATFORM_MAPI_STORE_H

#include <memory>

#include "com_object.h"
#include "entry_id.h"
#include "platform/mapi.h"
#include "property_value.h"
#include "store_settings.h"

namespace mapi {

class Store final : public RefCounted<IMsgStore> {
 public:
  explicit Store(SharedSettings settings);

  const SharedSettings& settings() const { return settings_; }

  // Opens what `id` names as `iface` (null: the object's own interface). A folder or message
  // that does not exist gives MAPI_E_NOT_FOUND, and so does one that leads outside the Maildir
  // through a symbolic link (maildir_links.h). A message whose folder could not be looked
  // through (too many open files, say) gives that error's result code, and GetLastError on
  // the same thread says why ("<folder directory>: <reason>").
  HRESULT Open(const EntryId& id, LPCIID iface, ULONG* objectType, IUnknown** object);

  HRESULT QueryInterface(REFIID riid, void** object) override;
  // PR_ENTRYID, PR_DISPLAY_NAME, PR_OBJECT_TYPE, PR_DEFAULT_STORE.
  HRESULT GetProps(LPSPropTagArray tags, ULONG flags, ULONG* count, LPSPropValue* values) override;
  // An identifier that is not one of this store's gives MAPI_E_INVALID_ENTRYID.
  HRESULT OpenEntry(ULONG entryIdSize, LPENTRYID entryId, LPCIID iface, ULONG flags,
                    ULONG* objectType, IUnknown** object) override;
  // An empty identifier is the root folder's; one that is not this store's gives
  // MAPI_E_INVALID_ENTRYID.
  HRESULT CompareEntryIDs(ULONG size1, LPENTRYID id1, ULONG size2, LPENTRYID id2, ULONG flags,
                          ULONG* result) override;
  // `explicitClass`, when given, receives an empty string (free it with MAPIFreeBuffer).
  HRESULT GetReceiveFolder(LPSTR messageClass, ULONG flags, ULONG* entryIdSize,
                           LPENTRYID* entryId, LPSTR* explicitClass) override;
  // Why the calling thread's last OpenEntry failed with `result`, when the store knows more
  // than the code: readers on several threads share one store, so each thread has its own.
  HRESULT GetLastError(HRESULT result, ULONG flags, LPMAPIERROR* error) override;

 private:
  ~Store() override = default;

  const SharedSettings settings_;
};

// The store's own properties (also its row in the session's stores table).
std::unique_ptr<PropertySource> StoreProperties(const StoreSettings& settings);

// Settles the moves that a dead process left half done in any folder of the Maildir
// (maildir_transfer.h). Every opening of a store runs it first, so that a message claimed by a
// killed move is back in its folder, or in the target, before anyone reads a table.
void SettleInterruptedMoves(const StoreSettings& settings);

// Opens the store of the Maildir that `settings` describe, after SettleInterruptedMoves; the
// caller gets one reference.
HRESULT OpenMaildirStore(StoreSettings settings, IMsgStore** store);

}  // namespace mapi

#endif  // PLATFORM_MAPI_STORE_H
