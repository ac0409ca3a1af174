#include "storewick_binding.h"

#include <dlfcn.h>

#include <string>

#include "module.h"

namespace storewick {

namespace {

// The library beside our own module first, then wherever the loader finds it.
void* OpenLibrary() {
  const std::string ownPath = module::LibraryPath();
  const std::size_t slash = ownPath.rfind('/');
  if (slash != std::string::npos) {
    const std::string beside = ownPath.substr(0, slash + 1) + kStorewickLibrary;
    if (void* library = ::dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL)) return library;
  }
  return ::dlopen(kStorewickLibrary, RTLD_NOW | RTLD_LOCAL);
}

template <typename Fn>
Fn Lookup(void* library, const char* name) {
  return library == nullptr ? nullptr : reinterpret_cast<Fn>(::dlsym(library, name));
}

struct Binding {
  Binding() : library(OpenLibrary()) {
    openDefaultMessageStore = Lookup<OpenDefaultMessageStoreFn>(library, "OpenDefaultMessageStore");
    openInbox = Lookup<OpenInboxFn>(library, "OpenInbox");
    openFolder = Lookup<OpenFolderFn>(library, "OpenFolder");
    verifyFolderPath = Lookup<VerifyFolderPathFn>(library, "VerifyFolderPath");
  }
  // The library stays loaded for the life of the process: objects it made may outlive us.

  void* library;
  OpenDefaultMessageStoreFn openDefaultMessageStore;
  OpenInboxFn openInbox;
  OpenFolderFn openFolder;
  VerifyFolderPathFn verifyFolderPath;
};

// Bound when the add-in library is loaded (static initialisation runs at load).
const Binding binding;

}  // namespace

bool IsBound() {
  return binding.openDefaultMessageStore && binding.openInbox && binding.openFolder &&
         binding.verifyFolderPath;
}

HRESULT OpenDefaultMessageStore(IMAPISession* session, IMsgStore** store) {
  if (!binding.openDefaultMessageStore) return MAPI_E_CALL_FAILED;
  return binding.openDefaultMessageStore(session, store);
}

HRESULT OpenInbox(IMsgStore* store, IMAPIFolder** folder) {
  if (!binding.openInbox) return MAPI_E_CALL_FAILED;
  return binding.openInbox(store, folder);
}

HRESULT OpenFolder(IMsgStore* store, const std::string& path, IMAPIFolder** folder) {
  if (!binding.openFolder) return MAPI_E_CALL_FAILED;
  return binding.openFolder(store, path, folder);
}

bool VerifyFolderPath(IMsgStore* store, const std::string& path, bool create) {
  return binding.verifyFolderPath && binding.verifyFolderPath(store, path, create);
}

}  // namespace storewick
