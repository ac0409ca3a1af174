#include "event_sink.h"

#include "platform/connection_point.h"
#include "vodiv_erezi.h"

HRESULT EventSink::QueryInterface(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (riid == eventInterface_ || riid == IUnknown::iid || riid == IDispatch::iid) {
    *object = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG EventSink::AddRef() { return owner_.AddRef(); }
ULONG EventSink::Release() { return owner_.Release(); }

HRESULT EventSink::GetTypeInfoCount(UINT*) { return E_NOTIMPL; }
HRESULT EventSink::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }
HRESULT EventSink::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }

HRESULT EventSink::Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*,
                          EXCEPINFO*, UINT*) {
  return owner_.DispatchEvent(number_, member, params);
}

HRESULT EventSink::Advise(IUnknown* source) {
  if (source == nullptr) return E_POINTER;
  ComPtr<IConnectionPointContainer> container;
  HRESULT hr = source->QueryInterface(IConnectionPointContainer::iid, container.PutVoid());
  if (FAILED(hr)) return hr;
  ComPtr<IConnectionPoint> point;
  hr = container->FindConnectionPoint(eventInterface_, point.Put());
  if (FAILED(hr)) return hr;
  return point->Advise(static_cast<IDispatch*>(this), &cookie_);
}

HRESULT EventSink::Unadvise(IUnknown* source) {
  if (source == nullptr) return E_POINTER;
  ComPtr<IConnectionPointContainer> container;
  HRESULT hr = source->QueryInterface(IConnectionPointContainer::iid, container.PutVoid());
  if (FAILED(hr)) return hr;
  ComPtr<IConnectionPoint> point;
  hr = container->FindConnectionPoint(eventInterface_, point.Put());
  if (FAILED(hr)) return hr;
  hr = point->Unadvise(cookie_);
  cookie_ = kNoCookie;
  return hr;
}
