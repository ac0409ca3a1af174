/*
 * Implements the COM object through which add-ins reach the explorer and hear of new mail. A sink
 * gets the event source from QueryInterface, subscribes at the point that FindConnectionPoint
 * returns, and is then called by FireNewMail until DisconnectSinks ends the subscription. The
 * reference count starts at one, owned by the caller of Create, and the object deletes itself when
 * it reaches zero.
 */
#include "application_object.h"

#include <utility>

ComPtr<ApplicationObject> ApplicationObject::Create(ComPtr<ExplorerObject> explorer) {
  return ComPtr<ApplicationObject>::Attach(new ApplicationObject(std::move(explorer)));
}

ApplicationObject::ApplicationObject(ComPtr<ExplorerObject> explorer)
    : explorer_(std::move(explorer)) {}

HRESULT ApplicationObject::QueryInterface(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  // Both base classes derive from IUnknown, so the cast has to pick one; COM identity requires
  // that a query for IUnknown gives the same pointer every time.
  if (riid == IUnknown::iid || riid == IDispatch::iid || riid == _Application::iid) {
    *object = static_cast<_Application*>(this);
  } else if (riid == IConnectionPointContainer::iid) {
    *object = static_cast<IConnectionPointContainer*>(this);
  } else {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG ApplicationObject::AddRef() { return ++references_; }

ULONG ApplicationObject::Release() {
  const ULONG remaining = --references_;
  if (remaining == 0) {
    references_ = 1;  // a sink released during destruction may call back in
    delete this;
  }
  return remaining;
}

HRESULT ApplicationObject::ActiveExplorer(_Explorer** explorer) {
  if (explorer == nullptr) return E_POINTER;
  *explorer = explorer_.Get();
  // The returned pointer carries its own reference, which the caller releases.
  if (*explorer != nullptr) (*explorer)->AddRef();
  return S_OK;
}

HRESULT ApplicationObject::EnumConnectionPoints(IEnumConnectionPoints** points) {
  if (points != nullptr) *points = nullptr;
  return E_NOTIMPL;
}

HRESULT ApplicationObject::FindConnectionPoint(REFIID riid, IConnectionPoint** point) {
  return FindConnectionPointAmong({&applicationEvents_}, riid, point);
}

HRESULT ApplicationObject::FireNewMail() { return applicationEvents_.Fire(DISPID_NEWMAIL); }

void ApplicationObject::DisconnectSinks() {
  applicationEvents_.UnadviseAll();
  if (explorer_) explorer_->CommandBars().DisconnectSinks();
}
