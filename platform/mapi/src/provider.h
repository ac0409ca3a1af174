// Message store providers: what differs between a store over a Maildir and one over an IMAP
// account.
//
// Everything else is shared by both: sessions and profiles (session.h, mapi_profiles.h),
// property values (property_value.h), tables and their restrictions (table.h), the
// identifiers of the store, its root and its top folder (entry_id.h), and a message's text
// through GMime and the HTML reader (mime_text.h). A profile names its provider; profiles
// without one are Maildir profiles.
#ifndef PLATFORM_MAPI_PROVIDER_H
#define PLATFORM_MAPI_PROVIDER_H

#include "platform/com_ptr.h"
#include "platform/mapi.h"
#include "store_settings.h"

namespace mapi {

class StoreProvider {
 public:
  virtual ~StoreProvider() = default;

  // Whether a logon on a profile with these settings can go ahead; a logon that cannot gives
  // MAPI_E_LOGON_FAILED.
  virtual bool CanLogOn(const StoreSettings& settings) const = 0;

  // Opens the store that `settings` describe, after finishing or undoing what an interrupted
  // process left half done in it, so that no one reads a table of a store in that state.
  virtual HRESULT OpenStore(const SharedSettings& settings, ComPtr<IMsgStore>* store) const = 0;
};

// The provider of the store that `settings` describe.
const StoreProvider& ProviderFor(const StoreSettings& settings);

}  // namespace mapi

#endif  // PLATFORM_MAPI_PROVIDER_H
