// What the Maildir store (store.h) and the IMAP store (imap_store.h) share: their settings,
// the interfaces they answer, their own properties, and how they hand out the identifier of
// their receive folder. Each store gives only what differs: how it opens entries and which
// folder is its Inbox.
#ifndef PLATFORM_MAPI_STORE_BASE_H
#define PLATFORM_MAPI_STORE_BASE_H

#include <memory>
#include <string>

#include "com_object.h"
#include "platform/mapi.h"
#include "property_value.h"
#include "store_settings.h"
#include "provider_api.h"

namespace mapi {

class MAPI_PROVIDER_API StoreBase : public RefCounted<IMsgStore> {
 public:
  const SharedSettings& settings() const { return settings_; }

  HRESULT QueryInterface(REFIID riid, void** object) override;
  // PR_ENTRYID, PR_DISPLAY_NAME, PR_OBJECT_TYPE, PR_DEFAULT_STORE.
  HRESULT GetProps(LPSPropTagArray tags, ULONG flags, ULONG* count, LPSPropValue* values) override;
  // The Inbox (InboxEntryId). `explicitClass`, when given, receives an empty string of its own
  // (free it with MAPIFreeBuffer).
  HRESULT GetReceiveFolder(LPSTR messageClass, ULONG flags, ULONG* entryIdSize, LPENTRYID* entryId,
                           LPSTR* explicitClass) final;

 protected:
  explicit StoreBase(SharedSettings settings) : settings_(std::move(settings)) {}
  ~StoreBase() override = default;

  // The Inbox's entry identifier, encoded, in `*bytes`; a failure's result code.
  virtual HRESULT InboxEntryId(std::string* bytes) = 0;

 private:
  const SharedSettings settings_;
};

// The store's own properties (also its row in the session's stores table).
std::unique_ptr<PropertySource> StoreProperties(const StoreSettings& settings);

}  // namespace mapi

#endif  // PLATFORM_MAPI_STORE_BASE_H
