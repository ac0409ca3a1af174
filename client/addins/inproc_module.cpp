/*
 * Wraps a dlopen handle and looks up each COM entry point by name at the moment it is called. A
 * null handle means the library has been closed, and the entry points check for that before any
 * lookup.
 */
#include "inproc_module.h"

#include <dlfcn.h>

#include <cstring>
#include <utility>

namespace {

// dlsym gives an object pointer; an entry point is a function, converted through its bits.
template <typename Function>
Function AsFunction(void* address) {
  Function function = nullptr;
  static_assert(sizeof function == sizeof address);
  std::memcpy(&function, &address, sizeof function);
  return function;
}

}  // namespace

std::unique_ptr<InprocModule> InprocModule::Load(const std::string& path, std::string* error) {
  ::dlerror();
  // RTLD_NOW makes unresolved symbols fail here and not in a later call; RTLD_LOCAL keeps the
  // identically named entry points of several libraries apart.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    // The earlier dlerror call dropped any older message, so this text belongs to the dlopen
    // above.
    const char* reason = ::dlerror();
    *error = reason != nullptr ? reason : "cannot load " + path;
    return nullptr;
  }
  return std::unique_ptr<InprocModule>(new InprocModule(path, handle));
}

void* InprocModule::EntryPoint(const char* name) const {
  return handle_ != nullptr ? ::dlsym(handle_, name) : nullptr;
}

HRESULT InprocModule::GetClassObject(REFCLSID clsid, REFIID riid, void** object) const {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (handle_ == nullptr) return E_UNEXPECTED;
  const auto entry = AsFunction<DllGetClassObjectFn>(EntryPoint("DllGetClassObject"));
  return entry != nullptr ? entry(clsid, riid, object) : E_NOTIMPL;
}

HRESULT InprocModule::CanUnloadNow() const {
  if (handle_ == nullptr) return E_UNEXPECTED;
  const auto entry = AsFunction<DllCanUnloadNowFn>(EntryPoint("DllCanUnloadNow"));
  return entry != nullptr ? entry() : S_FALSE;
}

HRESULT InprocModule::RegisterServer() const {
  if (handle_ == nullptr) return E_UNEXPECTED;
  const auto entry = AsFunction<DllRegisterServerFn>(EntryPoint("DllRegisterServer"));
  return entry != nullptr ? entry() : E_NOTIMPL;
}

HRESULT InprocModule::UnregisterServer() const {
  if (handle_ == nullptr) return E_UNEXPECTED;
  const auto entry = AsFunction<DllUnregisterServerFn>(EntryPoint("DllUnregisterServer"));
  return entry != nullptr ? entry() : E_NOTIMPL;
}

bool InprocModule::UnloadIfUnused() {
  if (handle_ == nullptr) return true;
  // The comparison is with S_OK itself, because S_FALSE, the refusal, also counts as success for
  // SUCCEEDED. The handle is nulled as the library closes, so later calls see it as gone.
  if (CanUnloadNow() != S_OK) return false;
  ::dlclose(std::exchange(handle_, nullptr));
  return true;
}
