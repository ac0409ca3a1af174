/*
 * Stands for one explorer: it hands out the command bar collection created along with it and, if
 * it was given one, its window. The handle is fixed at construction, so the answer to a query for
 * IOleWindow stays the same for the object's whole life.
 */
#include "explorer_object.h"

ComPtr<ExplorerObject> ExplorerObject::Create(HWND window) {
  return ComPtr<ExplorerObject>::Attach(new ExplorerObject(window));
}

ExplorerObject::ExplorerObject(HWND window) : window_(window) {}

HRESULT ExplorerObject::QueryInterface(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  // Both base interfaces derive from IUnknown, so IUnknown is always answered through _Explorer;
  // COM compares objects by that one pointer.
  if (riid == IUnknown::iid || riid == IDispatch::iid || riid == _Explorer::iid) {
    *object = static_cast<_Explorer*>(this);
  } else if (riid == IOleWindow::iid && window_ != nullptr) {
    *object = static_cast<IOleWindow*>(this);
  } else {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG ExplorerObject::AddRef() { return ++references_; }

ULONG ExplorerObject::Release() {
  const ULONG remaining = --references_;
  if (remaining == 0) {
    references_ = 1;  // what the bars release may call back in
    delete this;
  }
  return remaining;
}

HRESULT ExplorerObject::get_CommandBars(_CommandBars** bars) {
  if (bars == nullptr) return E_POINTER;
  // The caller gets a reference of its own and may keep the collection after the explorer is gone.
  bars_->AddRef();
  *bars = bars_.Get();
  return S_OK;
}

HRESULT ExplorerObject::GetWindow(HWND* window) {
  if (window == nullptr) return E_POINTER;
  *window = window_;
  return window_ != nullptr ? S_OK : E_FAIL;
}

HRESULT ExplorerObject::ContextSensitiveHelp(BOOL) { return E_NOTIMPL; }
