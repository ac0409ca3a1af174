// The four functions the module exports by name.
#include "class_factory.h"
#include "identities.h"
#include "module.h"
#include "platform/types.h"
#include "registration.h"
#include "vodiv_erezi.h"

namespace {

// Both factories are static objects whose AddRef and Release return fixed numbers, so releasing
// one never destroys it, and their QueryInterface can hand out a pointer without calling AddRef.
VodivEreziFactory factory;

// The proxy/stub factory of IVodivErezi. Calls stay within one process here, so there is
// nothing to marshal: it answers only for its identity.
class ProxyStubFactory final : public IUnknown {
 public:
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (!(riid == IUnknown::iid)) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = this;
    return S_OK;
  }
  // The numbers only tell a caller that the object lives on; nothing is counted.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
};

ProxyStubFactory proxyStubFactory;

}  // namespace

HRESULT VodivEreziFactory::QueryInterface(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (riid == IUnknown::iid || riid == IClassFactory::iid) {
    *object = static_cast<IClassFactory*>(this);
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

// Takes no module lock here, because the constructor of VodivErezi takes one for the life of the
// object.
HRESULT VodivEreziFactory::CreateInstance(IUnknown* outer, REFIID riid, void** object) {
  return VodivErezi::Create(outer, riid, object);
}

HRESULT VodivEreziFactory::LockServer(BOOL lock) {
  if (lock) {
    module::Lock();
  } else {
    module::Unlock();
  }
  return S_OK;
}

extern "C" PLATFORM_API HRESULT DllRegisterServer() { return RegisterServer(); }

extern "C" PLATFORM_API HRESULT DllUnregisterServer() { return UnregisterServer(); }

// The proxy/stub class goes by the interface's own identifier, the same one kProxyStubScript
// registers as its CLSID. `object` is cleared first, so an unknown class leaves the caller with
// null beside CLASS_E_CLASSNOTAVAILABLE.
extern "C" PLATFORM_API HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (clsid == IID_IVodivErezi) return proxyStubFactory.QueryInterface(riid, object);
  if (clsid == CLSID_VodivErezi) return factory.QueryInterface(riid, object);
  return CLASS_E_CLASSNOTAVAILABLE;
}

extern "C" PLATFORM_API HRESULT DllCanUnloadNow() {
  return module::LockCount() > 0 ? S_FALSE : S_OK;
}
