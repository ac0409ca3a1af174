// The IDispatch members of a dual interface whose callers use its typed methods.
//
// Without type information in the process, late-bound calls find no member: GetTypeInfoCount
// answers 0, GetIDsOfNames DISP_E_UNKNOWNNAME and Invoke DISP_E_MEMBERNOTFOUND.
#ifndef PLATFORM_DISPATCH_STUBS_H
#define PLATFORM_DISPATCH_STUBS_H

#include "platform/dispatch.h"

template <typename Interface>
class DispatchStubs : public Interface {
 public:
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (count == nullptr) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info != nullptr) *info = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT count, LCID, DISPID* ids) override {
    if (ids != nullptr) {
      for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    }
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }

 protected:
  ~DispatchStubs() = default;
};

#endif  // PLATFORM_DISPATCH_STUBS_H
