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

#include <string>

#include "platform/com_ptr.h"
#include "platform/mapi.h"
#include "platform/mapi_profiles.h"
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

// The IMAP provider, which a logon on an IMAP profile asks first for the profile's account.
class ImapStoreProvider : public StoreProvider {
 public:
  // Gives `settings` the account of the IMAP profile `profile` and a link to it; false, with
  // the reason kept for LastLogonFailure, when the account cannot be used as it stands.
  virtual bool ConfigureStore(const MapiProfile& profile, StoreSettings* settings) const = 0;
  // Why the calling thread's last logon on an IMAP profile failed, or empty.
  virtual std::string LastLogonFailure() const = 0;
};

// The provider of the store that `settings` describe (an IMAP store's settings come from
// TheImapProvider, which is loaded then).
const StoreProvider& ProviderFor(const StoreSettings& settings);

// The IMAP provider, loaded on the first call. The MAPI library has it in a module of its own,
// libcorvane-mapi-imap.so beside it, so that a process that opens only Maildir stores never
// loads the IMAP client, TLS and the Secret Service; a program that links the provider's
// objects itself (the tests) has it from those. Null when the module cannot be loaded.
const ImapStoreProvider* TheImapProvider();

// Why the calling thread's last logon on an IMAP profile failed (the module not loading among
// the reasons), or empty. Loads nothing.
std::string LastImapLogonFailure();

// Where TheImapProvider takes the provider from, one of two definitions as the program is
// linked: the module (imap_provider_module.cpp) or the provider's own objects
// (imap_provider_linked.cpp). Null, with `*why` a sentence, when it cannot.
const ImapStoreProvider* OpenImapProvider(std::string* why);

// The module's entry point, which gives its provider.
inline constexpr const char* kImapProviderModule = "libcorvane-mapi-imap.so";
inline constexpr const char* kImapProviderEntry = "CorvaneImapStoreProvider";
using ImapProviderEntry = const ImapStoreProvider* (*)();

}  // namespace mapi

#endif  // PLATFORM_MAPI_PROVIDER_H
