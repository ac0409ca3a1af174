/*
 * Packs arguments for IDispatch calls and finds them again on the receiving side. The packing
 * class keeps its values last-first, as rgvarg requires, and hands out a DISPPARAMS that points
 * into its own storage, so it must outlive the call and be asked again after another Add. The
 * Invoke wrappers build on it, and the lookup functions undo the reversal for a callee.
 */
#include "platform/dispatch_arguments.h"

#include <utility>

DispatchArguments::DispatchArguments(std::initializer_list<Variant> arguments) {
  for (const Variant& argument : arguments) Add(argument);
}

DispatchArguments::~DispatchArguments() {
  for (VARIANT& argument : reversed_) VariantClear(&argument);
}

DispatchArguments& DispatchArguments::Add(Variant value) {
  // Adding A, B, C leaves C, B, A. The slot is made before Detach, so if the insertion throws,
  // `value` still owns its content.
  reversed_.insert(reversed_.begin(), VARIANT{});  // VT_EMPTY until the value is in place
  reversed_.front() = value.Detach();
  return *this;
}

DISPPARAMS* DispatchArguments::ForCall() {
  params_ = DISPPARAMS{reversed_.data(), nullptr, Count(), 0};
  return &params_;
}

DISPPARAMS* DispatchArguments::ForPropertyPut() {
  // The new value, the last argument, is rgvarg[0]: exactly where the named one goes.
  params_ = DISPPARAMS{reversed_.data(), &propertyPutName_, Count(), reversed_.empty() ? 0u : 1u};
  return &params_;
}

// Maps a left-to-right position to the reversed array, skipping the named arguments at its front.
// With cArgs 3 and cNamedArgs 1, position 0 is rgvarg[2], position 1 is rgvarg[1] and position 2
// gives null. Testing cNamedArgs first keeps the unsigned subtraction from wrapping.
VARIANT* PositionalArgument(const DISPPARAMS& params, UINT position) {
  if (params.cNamedArgs > params.cArgs || position >= params.cArgs - params.cNamedArgs) {
    return nullptr;
  }
  return &params.rgvarg[params.cArgs - 1 - position];
}

VARIANT* NamedArgument(const DISPPARAMS& params, DISPID name) {
  for (UINT i = 0; i < params.cNamedArgs && i < params.cArgs; ++i) {
    if (params.rgdispidNamedArgs[i] == name) return &params.rgvarg[i];
  }
  return nullptr;
}

bool IsMissing(const VARIANT& value) {
  return value.vt == VT_ERROR && value.scode == DISP_E_PARAMNOTFOUND;
}

namespace {

HRESULT Call(IDispatch* object, DISPID member, WORD flags, DISPPARAMS* params, Variant* result) {
  if (object == nullptr) return E_POINTER;
  return object->Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, flags, params,
                        result != nullptr ? result->Put() : nullptr, nullptr, nullptr);
}

}  // namespace

HRESULT InvokeMethod(IDispatch* object, DISPID member, DispatchArguments& arguments,
                     Variant* result) {
  return Call(object, member, DISPATCH_METHOD, arguments.ForCall(), result);
}

HRESULT GetProperty(IDispatch* object, DISPID member, Variant* result) {
  DispatchArguments none;
  return Call(object, member, DISPATCH_PROPERTYGET, none.ForCall(), result);
}

HRESULT PutProperty(IDispatch* object, DISPID member, Variant value) {
  DispatchArguments arguments;
  arguments.Add(std::move(value));
  return Call(object, member, DISPATCH_PROPERTYPUT, arguments.ForPropertyPut(), nullptr);
}

HRESULT GetDispatchId(IDispatch* object, const char* name, DISPID* id) {
  if (object == nullptr || name == nullptr || id == nullptr) return E_POINTER;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  return object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, id);
}
