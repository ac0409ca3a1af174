/*
 * Implements a command bar as a thin holder: its name, position and temporary flag are fixed at
 * construction, and only the visibility can change. The buttons live in a separate collection
 * object, created together with the bar, which get_Controls gives out for adding and finding them.
 */
#include "command_bar_object.h"

#include <utility>

#include "string_property.h"

ComPtr<CommandBarObject> CommandBarObject::Create(std::string name, MsoBarPosition position,
                                                  bool temporary) {
  return ComPtr<CommandBarObject>::Attach(
      new CommandBarObject(std::move(name), position, temporary));
}

CommandBarObject::CommandBarObject(std::string name, MsoBarPosition position, bool temporary)
    : name_(std::move(name)), position_(position), temporary_(temporary) {}

HRESULT CommandBarObject::QueryInterface(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (riid == IUnknown::iid || riid == IDispatch::iid || riid == CommandBar::iid) {
    *object = static_cast<CommandBar*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG CommandBarObject::AddRef() { return ++references_; }

ULONG CommandBarObject::Release() {
  const ULONG remaining = --references_;
  if (remaining == 0) {
    // With the count left at 0, a nested AddRef and Release would reach zero again and delete the
    // bar twice.
    references_ = 1;  // what the controls release may call back in
    delete this;
  }
  return remaining;
}

HRESULT CommandBarObject::get_Name(BSTR* name) { return GetStringProperty(name_, name); }

HRESULT CommandBarObject::get_Position(MsoBarPosition* position) {
  if (position == nullptr) return E_POINTER;
  *position = position_;
  return S_OK;
}

HRESULT CommandBarObject::get_Controls(CommandBarControls** controls) {
  if (controls == nullptr) return E_POINTER;
  // `controls_` is const and set at construction, so it needs no null check. The caller's
  // reference keeps the collection alive even after the bar is gone.
  controls_->AddRef();
  *controls = controls_.Get();
  return S_OK;
}

HRESULT CommandBarObject::get_Visible(VARIANT_BOOL* visible) {
  if (visible == nullptr) return E_POINTER;
  *visible = visible_ ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT CommandBarObject::put_Visible(VARIANT_BOOL visible) {
  visible_ = visible != VARIANT_FALSE;
  return S_OK;
}
