// The entry point of the IMAP provider's module (provider.h).
#include "imap_store.h"
#include "provider.h"

extern "C" __attribute__((visibility("default"))) const mapi::ImapStoreProvider*
CorvaneImapStoreProvider() {
  static const mapi::ImapProvider* provider = new mapi::ImapProvider;
  return provider;
}
