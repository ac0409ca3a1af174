// The IMAP provider of a program that links its objects (the tests): nothing to load.
#include "imap_store.h"
#include "provider.h"

namespace mapi {

const ImapStoreProvider* OpenImapProvider(std::string* /*why*/) {
  static const ImapProvider* provider = new ImapProvider;
  return provider;
}

}  // namespace mapi
