/*
 * Creates the add-in object and manages its lifetime, alone or inside an aggregate. The
 * constructor picks the controlling unknown, either the outer object or m_inner, and the object's
 * interfaces pass QueryInterface, AddRef and Release to it. InnerUnknown keeps the real count and
 * deletes the object when it reaches zero.
 */
#include "vodiv_erezi.h"

#include "module.h"
#include "platform/class_factory.h"

HRESULT VodivErezi::Create(IUnknown* outer, REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  // Under COM rules an aggregate must first ask for IUnknown, because it needs the inner unknown,
  // whose calls are not passed back to it.
  if (outer != nullptr && !(riid == IUnknown::iid)) return CLASS_E_NOAGGREGATION;
  VodivErezi* created = new VodivErezi(outer);
  // Hold one reference while querying, so that a failed query destroys the object.
  created->m_inner.AddRef();
  const HRESULT hr = created->m_inner.QueryInterface(riid, object);
  // A successful query takes the count from 1 to 2 and this leaves 1 for the caller; after a
  // failed one it drops to 0.
  created->m_inner.Release();
  return hr;
}

VodivErezi::VodivErezi(IUnknown* outer) : m_pOuter(outer != nullptr ? outer : &m_inner) {
  module::Lock();
}

VodivErezi::~VodivErezi() {
  m_pOptionsButton.Reset();
  m_pScanButton.Reset();
  m_pTrainButton.Reset();
  m_pApplication.Reset();
  // m_filter and the strings go with the members; the module lock last.
  module::Unlock();
}

HRESULT VodivErezi::InnerUnknown::QueryInterface(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (riid == IUnknown::iid) {
    // Aggregated, the aggregate holds this inner unknown; alone, the object's identity is its
    // IVodivErezi part, whichever interface is asked.
    *object = object_.m_pOuter == this ? static_cast<IUnknown*>(static_cast<IVodivErezi*>(&object_))
                                       : static_cast<IUnknown*>(this);
  } else if (riid == IVodivErezi::iid) {
    *object = static_cast<IVodivErezi*>(&object_);
  } else if (riid == IDispatch::iid) {
    *object = static_cast<IDispatch*>(static_cast<_IDTExtensibility2*>(&object_));
  } else if (riid == ISupportErrorInfo::iid) {
    *object = static_cast<ISupportErrorInfo*>(&object_);
  } else if (riid == _IDTExtensibility2::iid) {
    *object = static_cast<_IDTExtensibility2*>(&object_);
  } else {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // Called through the pointer handed out, so an aggregated interface counts on the outer object
  // and the inner unknown on itself.
  static_cast<IUnknown*>(*object)->AddRef();
  return S_OK;
}

ULONG VodivErezi::InnerUnknown::AddRef() { return ++object_.m_nReferences; }

ULONG VodivErezi::InnerUnknown::Release() {
  const ULONG remaining = --object_.m_nReferences;
  // This deletes the inner unknown too, so the result comes from a local.
  if (remaining == 0) delete &object_;
  return remaining;
}

HRESULT VodivErezi::QueryInterface(REFIID riid, void** object) {
  return m_pOuter->QueryInterface(riid, object);
}

ULONG VodivErezi::AddRef() { return m_pOuter->AddRef(); }
ULONG VodivErezi::Release() { return m_pOuter->Release(); }

HRESULT VodivErezi::InterfaceSupportsErrorInfo(REFIID riid) {
  return riid == IVodivErezi::iid ? S_OK : S_FALSE;
}
