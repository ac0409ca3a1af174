/*
 * Holds a button's properties in plain members and turns a click into an event for the subscribed
 * sinks. Setters convert COM values on the way in (BSTR to std::string, VARIANT_BOOL to bool) and
 * getters convert them back. Of the properties, only the enabled flag changes what the code here
 * does: Click tests it before firing. Sinks subscribe through the connection point that
 * FindConnectionPoint gives out.
 */
#include "command_bar_button_object.h"

#include "platform/dispatch_arguments.h"
#include "string_property.h"

ComPtr<CommandBarButtonObject> CommandBarButtonObject::Create(bool temporary) {
  // The count already starts at 1, so Attach takes over that reference; adding another would keep
  // the count from ever reaching zero.
  return ComPtr<CommandBarButtonObject>::Attach(new CommandBarButtonObject(temporary));
}

CommandBarButtonObject::CommandBarButtonObject(bool temporary) : temporary_(temporary) {}

HRESULT CommandBarButtonObject::QueryInterface(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (riid == IUnknown::iid || riid == IDispatch::iid || riid == CommandBarControl::iid ||
      riid == CommandBarButton::iid) {
    *object = static_cast<CommandBarButton*>(this);
  } else if (riid == IConnectionPointContainer::iid) {
    *object = static_cast<IConnectionPointContainer*>(this);
  } else {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG CommandBarButtonObject::AddRef() { return ++references_; }

ULONG CommandBarButtonObject::Release() {
  const ULONG remaining = --references_;
  if (remaining == 0) {
    // A callback that takes and drops a reference now moves the count 1, 2, 1. From 0 it would go
    // 0, 1, 0, enter this branch again and delete the object twice.
    references_ = 1;  // a sink released during destruction may call back in
    delete this;
  }
  return remaining;
}

HRESULT CommandBarButtonObject::get_Style(MsoButtonStyle* style) {
  if (style == nullptr) return E_POINTER;
  *style = style_;
  return S_OK;
}

HRESULT CommandBarButtonObject::put_Style(MsoButtonStyle style) {
  style_ = style;
  return S_OK;
}

HRESULT CommandBarButtonObject::get_FaceId(int* faceId) {
  if (faceId == nullptr) return E_POINTER;
  *faceId = faceId_;
  return S_OK;
}

HRESULT CommandBarButtonObject::put_FaceId(int faceId) {
  faceId_ = faceId;
  return S_OK;
}

HRESULT CommandBarButtonObject::get_Visible(VARIANT_BOOL* visible) {
  if (visible == nullptr) return E_POINTER;
  *visible = visible_ ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT CommandBarButtonObject::put_Visible(VARIANT_BOOL visible) {
  // Any nonzero value counts as true, so a caller that passes 1 reads back VARIANT_TRUE, which is
  // -1.
  visible_ = visible != VARIANT_FALSE;
  return S_OK;
}

HRESULT CommandBarButtonObject::get_Caption(BSTR* caption) {
  return GetStringProperty(caption_, caption);
}

HRESULT CommandBarButtonObject::put_Caption(BSTR caption) {
  caption_ = StringOf(caption);
  return S_OK;
}

HRESULT CommandBarButtonObject::get_Enabled(VARIANT_BOOL* enabled) {
  if (enabled == nullptr) return E_POINTER;
  *enabled = enabled_ ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT CommandBarButtonObject::put_Enabled(VARIANT_BOOL enabled) {
  enabled_ = enabled != VARIANT_FALSE;
  return S_OK;
}

HRESULT CommandBarButtonObject::get_TooltipText(BSTR* text) {
  return GetStringProperty(tooltipText_, text);
}

HRESULT CommandBarButtonObject::put_TooltipText(BSTR text) {
  tooltipText_ = StringOf(text);
  return S_OK;
}

HRESULT CommandBarButtonObject::get_Tag(BSTR* tag) { return GetStringProperty(tag_, tag); }

HRESULT CommandBarButtonObject::put_Tag(BSTR tag) {
  tag_ = StringOf(tag);
  return S_OK;
}

HRESULT CommandBarButtonObject::EnumConnectionPoints(IEnumConnectionPoints** points) {
  if (points != nullptr) *points = nullptr;
  return E_NOTIMPL;
}

HRESULT CommandBarButtonObject::FindConnectionPoint(REFIID riid, IConnectionPoint** point) {
  return FindConnectionPointAmong({&clickEvents_}, riid, point);
}

HRESULT CommandBarButtonObject::Click(bool* cancelDefault) {
  // This returns before `*cancelDefault` is written, so the caller's variable keeps its old value.
  // S_FALSE is a success code, which FAILED does not catch.
  if (!enabled_) return S_FALSE;
  VARIANT_BOOL cancel = VARIANT_FALSE;
  // In declared order; DispatchArguments puts them into rgvarg last first.
  DispatchArguments arguments{Variant::Dispatch(static_cast<CommandBarButton*>(this)),
                              Variant::BoolRef(&cancel)};
  // The second argument points at the local `cancel`, so a sink may write to it only during this
  // call. The value is passed on below even when a sink failed.
  const HRESULT hr = clickEvents_.Fire(DISPID_CLICK, *arguments.ForCall());
  if (cancelDefault != nullptr) *cancelDefault = cancel != VARIANT_FALSE;
  return hr;
}

void CommandBarButtonObject::DisconnectSinks() { clickEvents_.UnadviseAll(); }
