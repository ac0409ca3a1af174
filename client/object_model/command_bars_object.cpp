/*
 * Keeps an ordered list of command bars and hands them out by position or by name. Add converts
 * its VARIANT arguments, checks the results and only then creates and appends a bar, so a refused
 * call leaves the list as it was. Duplicate checks, lookup by name and default naming share Find,
 * so they agree on which names are equal.
 */
#include "command_bars_object.h"

#include "optional_argument.h"
#include "string_property.h"

ComPtr<CommandBarsObject> CommandBarsObject::Create() {
  return ComPtr<CommandBarsObject>::Attach(new CommandBarsObject());
}

HRESULT CommandBarsObject::QueryInterface(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (riid == IUnknown::iid || riid == IDispatch::iid || riid == _CommandBars::iid) {
    *object = static_cast<_CommandBars*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG CommandBarsObject::AddRef() { return ++references_; }

ULONG CommandBarsObject::Release() {
  const ULONG remaining = --references_;
  if (remaining == 0) {
    // At 0, an AddRef and Release pair during destruction would reach 0 again and delete twice;
    // from 1 it goes to 2 and back to 1.
    references_ = 1;  // what the bars release may call back in
    delete this;
  }
  return remaining;
}

HRESULT CommandBarsObject::Add(VARIANT name, VARIANT position, VARIANT menuBar, VARIANT temporary,
                               CommandBar** bar) {
  if (bar == nullptr) return E_POINTER;
  *bar = nullptr;
  std::string barName;
  LONG barPosition = 0;
  bool isMenuBar = false;
  bool isTemporary = false;
  // The braced list runs the four conversions in order before the loop looks at a result, so
  // UnusedCustomName is worked out even when a name is given.
  for (const HRESULT hr :
       {OptionalString(name, UnusedCustomName(), &barName),
        OptionalLong(position, msoBarTop, &barPosition), OptionalBool(menuBar, false, &isMenuBar),
        OptionalBool(temporary, false, &isTemporary)}) {
    if (FAILED(hr)) return hr;
  }
  if (isMenuBar) return E_NOTIMPL;
  if (barPosition < msoBarLeft || barPosition > msoBarBottom || Find(barName)) {
    return E_INVALIDARG;
  }
  ComPtr<CommandBarObject> added =
      CommandBarObject::Create(barName, static_cast<MsoBarPosition>(barPosition), isTemporary);
  // The copy in the list holds its own reference, which lets Detach hand the local one to the
  // caller.
  bars_.push_back(added);
  *bar = added.Detach();
  return S_OK;
}

HRESULT CommandBarsObject::get_Count(int* count) {
  if (count == nullptr) return E_POINTER;
  *count = static_cast<int>(bars_.size());
  return S_OK;
}

HRESULT CommandBarsObject::get_Item(VARIANT index, CommandBar** bar) {
  if (bar == nullptr) return E_POINTER;
  *bar = nullptr;
  ItemKey key;
  const HRESULT hr = ReadItemKey(index, &key);
  if (FAILED(hr)) return hr;
  ComPtr<CommandBarObject> found;
  if (key.name) {
    found = Find(*key.name);
  } else if (key.position >= 1 && static_cast<std::size_t>(key.position) <= bars_.size()) {
    // With three bars, position 3 gives bars_[2], while 0, -1 and 4 leave `found` null. The test
    // for at least 1 comes first because a negative number cast to size_t would turn huge.
    found = bars_[static_cast<std::size_t>(key.position) - 1];
  }
  if (!found) return DISP_E_BADINDEX;
  *bar = found.Detach();
  return S_OK;
}

ComPtr<CommandBarObject> CommandBarsObject::Find(const std::string& name) const {
  for (const ComPtr<CommandBarObject>& bar : bars_) {
    if (EqualsIgnoringCase(bar->Name(), name)) return bar;
  }
  return nullptr;
}

void CommandBarsObject::DisconnectSinks() {
  for (const ComPtr<CommandBarObject>& bar : bars_) bar->Controls().DisconnectSinks();
}

std::string CommandBarsObject::UnusedCustomName() const {
  // With "custom 1" and "Custom 2" in the list this gives "Custom 3".
  for (std::size_t n = 1;; ++n) {
    std::string candidate = "Custom " + std::to_string(n);
    if (!Find(candidate)) return candidate;
  }
}
