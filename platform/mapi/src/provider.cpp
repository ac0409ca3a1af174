#include "provider.h"

#include "imap_store.h"
#include "maildir_provider.h"

namespace mapi {

const StoreProvider& ProviderFor(const StoreSettings& settings) {
  static const MaildirProvider maildir;
  static const ImapProvider imap;
  if (settings.imap) return imap;
  return maildir;
}

}  // namespace mapi
