// Reference counting and interface lookup shared by the store's objects.
//
// An object starts with one reference, the caller's, and deletes itself when the last one is
// released. QueryInterfaces answers for the listed interfaces of a single-inheritance chain.
#ifndef PLATFORM_MAPI_COM_OBJECT_H
#define PLATFORM_MAPI_COM_OBJECT_H

#include <atomic>

#include "platform/unknown.h"

namespace mapi {

template <typename Interface>
class RefCounted : public Interface {
 public:
  RefCounted(const RefCounted&) = delete;
  RefCounted& operator=(const RefCounted&) = delete;

  ULONG AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
  ULONG Release() override {
    const ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }

  // Takes a reference unless the last one is already gone (the object is being destroyed);
  // for process-wide lists that hold objects without owning them.
  bool TryAddRef() {
    ULONG count = refs_.load(std::memory_order_relaxed);
    while (count != 0) {
      if (refs_.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel)) return true;
    }
    return false;
  }

 protected:
  RefCounted() = default;
  ~RefCounted() override = default;

 private:
  std::atomic<ULONG> refs_{1};
};

// Gives `self` as the first of `Interfaces` whose identifier is `riid`, with a new reference.
template <typename... Interfaces, typename Object>
HRESULT QueryInterfaces(Object* self, REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  static_cast<void>(
      ((riid == Interfaces::iid && (*object = static_cast<Interfaces*>(self), true)) || ...));
  if (*object == nullptr) return E_NOINTERFACE;
  self->AddRef();
  return S_OK;
}

}  // namespace mapi

#endif  // PLATFORM_MAPI_COM_OBJECT_H
