// The provider of stores over a local Maildir (store.h, folder.h, message.h).
#ifndef PLATFORM_MAPI_MAILDIR_PROVIDER_H
#define PLATFORM_MAPI_MAILDIR_PROVIDER_H

#include "provider.h"

namespace mapi {

class MaildirProvider final : public StoreProvider {
 public:
  // The Maildir's path is absolute and names a directory with cur/ and new/.
  bool CanLogOn(const StoreSettings& settings) const override;
  // Settles the moves a dead process left half done (SettleInterruptedMoves) first.
  HRESULT OpenStore(const SharedSettings& settings, ComPtr<IMsgStore>* store) const override;
};

}  // namespace mapi

#endif  // PLATFORM_MAPI_MAILDIR_PROVIDER_H
