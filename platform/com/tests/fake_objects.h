// Objects for the tests: they count their references and record the calls they get. Release
// never deletes them, so a test can look at them afterwards.
#ifndef PLATFORM_COM_TESTS_FAKE_OBJECTS_H
#define PLATFORM_COM_TESTS_FAKE_OBJECTS_H

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/dispatch.h"
#include "platform/unknown.h"

namespace fakes {

// Answers only for IUnknown.
class CountedUnknown : public IUnknown {
 public:
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (riid == IUnknown::iid) {
      *object = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++references; }
  ULONG Release() override { return --references; }

  ULONG references = 1;  // the test's own
};

// One call of Invoke, with copies of what was passed.
struct Invocation {
  DISPID member;
  WORD flags;
  bool reservedIidNull;
  std::vector<Variant> rgvarg;  // as passed: last argument first
  std::vector<DISPID> named;
};

// An IDispatch that records its calls. It answers for IUnknown and IDispatch, and for
// `events` when set, with `eventsObject` (itself unless changed).
class FakeDispatch : public IDispatch {
 public:
  FakeDispatch() = default;
  explicit FakeDispatch(const IID& eventInterface) : events(eventInterface) {}

  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    IDispatch* given = nullptr;
    if (events && riid == *events) {
      given = eventsObject;
    } else if (riid == IUnknown::iid || (answersDispatch && riid == IDispatch::iid)) {
      given = this;
    }
    if (given == nullptr) return E_NOINTERFACE;
    given->AddRef();
    *object = given;
    return S_OK;
  }
  ULONG AddRef() override { return ++references; }
  ULONG Release() override { return --references; }

  HRESULT GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    *info = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    HRESULT result = S_OK;
    for (UINT i = 0; i < count; ++i) {
      const auto found = dispatchIds.find(names[i]);
      ids[i] = found != dispatchIds.end() ? found->second : DISPID_UNKNOWN;
      if (found == dispatchIds.end()) result = DISP_E_UNKNOWNNAME;
    }
    return result;
  }
  HRESULT Invoke(DISPID member, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO*, UINT*) override {
    Invocation call{member, flags, riid == IID_NULL, {}, {}};
    for (UINT i = 0; i < params->cArgs; ++i) {
      call.rgvarg.push_back(Variant::CopyOf(params->rgvarg[i]));
    }
    for (UINT i = 0; i < params->cNamedArgs; ++i) {
      call.named.push_back(params->rgdispidNamedArgs[i]);
    }
    invocations.push_back(std::move(call));
    if (onInvoke) onInvoke(*params);
    if (result != nullptr) VariantCopy(result, resultToGive.Get());
    return answer;
  }

  ULONG references = 1;  // the test's own
  std::optional<IID> events;
  IDispatch* eventsObject = this;
  bool answersDispatch = true;
  std::map<std::string, DISPID> dispatchIds;
  std::vector<Invocation> invocations;
  std::function<void(DISPPARAMS&)> onInvoke;
  Variant resultToGive;
  HRESULT answer = S_OK;
};

}  // namespace fakes

#endif  // PLATFORM_COM_TESTS_FAKE_OBJECTS_H
