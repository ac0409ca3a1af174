// An event sink for the tests: it records every Invoke with a copy of its arguments, and can
// be told to write through a by-reference argument, to fail, or to run an action.
#ifndef CLIENT_TESTS_RECORDING_SINK_H
#define CLIENT_TESTS_RECORDING_SINK_H

#include <functional>
#include <vector>

#include "platform/com_ptr.h"
#include "platform/connection_point.h"
#include "platform/dispatch.h"

struct RecordedEvent {
  DISPID member;
  WORD flags;
  UINT namedCount;
  std::vector<Variant> rgvarg;  // as passed: the last declared argument first
};

// Answers for IUnknown, IDispatch and `eventInterface`. Release never deletes: the test owns
// the object, and `references` shows what others hold.
class RecordingSink : public IDispatch {
 public:
  explicit RecordingSink(const IID& eventInterface) : eventInterface_(eventInterface) {}

  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (riid == IUnknown::iid || riid == IDispatch::iid || riid == eventInterface_) {
      *object = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++references; }
  ULONG Release() override { return --references; }

  HRESULT GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                 UINT*) override {
    RecordedEvent event{member, flags, params->cNamedArgs, {}};
    for (UINT i = 0; i < params->cArgs; ++i) {
      event.rgvarg.push_back(Variant::CopyOf(params->rgvarg[i]));
    }
    events.push_back(std::move(event));
    if (onInvoke) onInvoke(*params);
    return answer;
  }

  ULONG references = 1;  // the test's own
  std::vector<RecordedEvent> events;
  std::function<void(DISPPARAMS&)> onInvoke;
  HRESULT answer = S_OK;

 private:
  const IID eventInterface_;
};

// Subscribes `sink` to the events `eventInterface` of `source`; the cookie, or 0.
inline DWORD Subscribe(IUnknown* source, const IID& eventInterface, IUnknown* sink) {
  ComPtr<IConnectionPointContainer> container;
  if (FAILED(source->QueryInterface(IConnectionPointContainer::iid, container.PutVoid()))) return 0;
  ComPtr<IConnectionPoint> point;
  if (FAILED(container->FindConnectionPoint(eventInterface, point.Put()))) return 0;
  DWORD cookie = 0;
  point->Advise(sink, &cookie);
  return cookie;
}

#endif  // CLIENT_TESTS_RECORDING_SINK_H
