// The class factory of VodivErezi, and the module's entry points.
#ifndef ADDIN_CLASS_FACTORY_H
#define ADDIN_CLASS_FACTORY_H

#include "platform/class_factory.h"

// One factory serves the whole module; it is not counted as a lock on the module.
class VodivEreziFactory final : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  // Creates a VodivErezi, alone or as part of the aggregate `outer`.
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override;
  HRESULT LockServer(BOOL lock) override;
};

#endif  // ADDIN_CLASS_FACTORY_H
