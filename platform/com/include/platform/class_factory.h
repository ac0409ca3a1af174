// IClassFactory and the entry points by which a loaded module hands out its classes.
//
// A host loads an in-process server module, looks up DllGetClassObject by name, asks it for
// the class factory of a class and creates objects through it. DllCanUnloadNow tells when the
// module may be unloaded; DllRegisterServer and DllUnregisterServer write and remove the
// module's registry entries.
#ifndef PLATFORM_CLASS_FACTORY_H
#define PLATFORM_CLASS_FACTORY_H

#include "platform/types.h"
#include "platform/unknown.h"

inline constexpr HRESULT CLASS_E_NOAGGREGATION = MakeHresult(0x80040110);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MakeHresult(0x80040111);

struct IClassFactory : IUnknown {
  static constexpr IID iid{0x00000001, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

  // A new object of the factory's class, its interface `riid` in `*object`. With `outer`
  // the object is created as part of that aggregate and `riid` must be IUnknown; a class
  // that cannot be aggregated answers CLASS_E_NOAGGREGATION.
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) = 0;
  // Keeps the module loaded while locked (true), or undoes one lock (false).
  virtual HRESULT LockServer(BOOL lock) = 0;

 protected:
  ~IClassFactory() = default;
};

inline constexpr const IID& IID_IClassFactory = IClassFactory::iid;

// The class factory of class `clsid` as interface `riid`; CLASS_E_CLASSNOTAVAILABLE for a
// class the module does not have.
using DllGetClassObjectFn = HRESULT (*)(REFCLSID clsid, REFIID riid, void** object);
// S_OK when no object or lock of the module is left, S_FALSE otherwise.
using DllCanUnloadNowFn = HRESULT (*)();
using DllRegisterServerFn = HRESULT (*)();
using DllUnregisterServerFn = HRESULT (*)();

#endif  // PLATFORM_CLASS_FACTORY_H
