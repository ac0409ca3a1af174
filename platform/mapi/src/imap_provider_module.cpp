// The IMAP provider of the MAPI library: its module, loaded from beside the library.
#include <dlfcn.h>

#include <cstring>

#include "provider.h"

namespace mapi {

const ImapStoreProvider* OpenImapProvider(std::string* why) {
  // The file this code was loaded from, so that an installed library and one in a build tree
  // each find their own module.
  static const int marker = 0;
  Dl_info info{};
  std::string path = kImapProviderModule;
  if (::dladdr(&marker, &info) != 0 && info.dli_fname != nullptr) {
    const std::string library = info.dli_fname;
    if (const std::size_t slash = library.rfind('/'); slash != std::string::npos) {
      path = library.substr(0, slash + 1) + kImapProviderModule;
    }
  }
  // Never closed: its stores and connections live until the process ends.
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  void* symbol = module != nullptr ? ::dlsym(module, kImapProviderEntry) : nullptr;
  if (symbol == nullptr) {
    const char* error = ::dlerror();
    *why = std::string("The IMAP provider cannot be loaded: ") +
           (error != nullptr ? error : path.c_str());
    return nullptr;
  }
  // dlsym gives an object pointer; the entry point is a function, converted through its bits.
  ImapProviderEntry entry = nullptr;
  static_assert(sizeof entry == sizeof symbol);
  std::memcpy(&entry, &symbol, sizeof entry);
  const ImapStoreProvider* provider = entry();
  if (provider == nullptr) *why = "The IMAP provider in " + path + " did not start.";
  return provider;
}

}  // namespace mapi
