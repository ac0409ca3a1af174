#include "provider.h"

#include "maildir_provider.h"

namespace mapi {

const StoreProvider& ProviderFor(const StoreSettings& /*settings*/) {
  static const MaildirProvider maildir;
  return maildir;
}

}  // namespace mapi
