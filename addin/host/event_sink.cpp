/*
 * Connects event sources to the add-in object. Advise finds the source's connection point and
 * hands it this sink; the source then calls Invoke, which passes the event on to the owner.
 * Unadvise must be given the same source, because the cookie kept by Advise means something only
 * to that connection point. References are counted on the owner, so a source that holds a sink
 * holds the owner too.
 */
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

// Adds the sink's number, since the member identifier alone cannot tell which button was clicked.
HRESULT EventSink::Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*,
                          EXCEPINFO*, UINT*) {
  return owner_.DispatchEvent(number_, member, params);
}

namespace {

// The connection point of `source` for `eventInterface`.
HRESULT FindPoint(IUnknown* source, const IID& eventInterface, ComPtr<IConnectionPoint>* point) {
  if (source == nullptr) return E_POINTER;
  ComPtr<IConnectionPointContainer> container;
  const HRESULT hr = source->QueryInterface(IConnectionPointContainer::iid, container.PutVoid());
  if (FAILED(hr)) return hr;
  return container->FindConnectionPoint(eventInterface, point->Put());
}

}  // namespace

HRESULT EventSink::Advise(IUnknown* source) {
  ComPtr<IConnectionPoint> point;
  const HRESULT hr = FindPoint(source, eventInterface_, &point);
  if (FAILED(hr)) return hr;
  return point->Advise(static_cast<IDispatch*>(this), &cookie_);
}

HRESULT EventSink::Unadvise(IUnknown* source) {
  ComPtr<IConnectionPoint> point;
  HRESULT hr = FindPoint(source, eventInterface_, &point);
  if (FAILED(hr)) return hr;
  hr = point->Unadvise(cookie_);
  // Forgotten even when the call failed, but kept when the point was not found.
  cookie_ = kNoCookie;
  return hr;
}
