#include "provider.h"

#include <mutex>

#include "maildir_provider.h"

namespace mapi {
namespace {

// The IMAP provider once asked for: loaded, or why not. Never destroyed: stores may outlive
// static destruction.
struct ImapProviderLoad {
  std::mutex mutex;  // guards the rest
  bool tried = false;
  const ImapStoreProvider* provider = nullptr;
  std::string failure;
};

ImapProviderLoad& TheLoad() {
  static ImapProviderLoad* load = new ImapProviderLoad;
  return *load;
}

}  // namespace

const StoreProvider& ProviderFor(const StoreSettings& settings) {
  static const MaildirProvider maildir;
  // Only the IMAP provider gives settings an account, so it is loaded when they have one.
  if (settings.imap) return *TheImapProvider();
  return maildir;
}

const ImapStoreProvider* TheImapProvider() {
  ImapProviderLoad& load = TheLoad();
  const std::lock_guard lock(load.mutex);
  if (!load.tried) {
    load.tried = true;
    load.provider = OpenImapProvider(&load.failure);
  }
  return load.provider;
}

std::string LastImapLogonFailure() {
  ImapProviderLoad& load = TheLoad();
  const std::lock_guard lock(load.mutex);
  return load.provider != nullptr ? load.provider->LastLogonFailure() : load.failure;
}

}  // namespace mapi
