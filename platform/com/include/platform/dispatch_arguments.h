// Building and reading the arguments of IDispatch::Invoke, and the common calls made with it.
//
// DISPPARAMS holds arguments last first (see dispatch.h). Code on both sides works with them
// in their declared order: the caller through DispatchArguments, the member through
// PositionalArgument.
#ifndef PLATFORM_DISPATCH_ARGUMENTS_H
#define PLATFORM_DISPATCH_ARGUMENTS_H

#include <initializer_list>
#include <vector>

#include "platform/dispatch.h"

// The arguments of one call, owned until the call is done. Example, a call with an omitted
// third argument and true for the fourth, as the mail client's object model takes them:
//
//   DispatchArguments arguments{Variant::String("Bar"), Variant::Long(1), Variant::Missing(),
//                               Variant::ShortBool(true)};
//   Variant bar;
//   HRESULT hr = InvokeMethod(bars, kAdd, arguments, &bar);
class DispatchArguments {
 public:
  DispatchArguments() = default;
  // `arguments` in their declared order (copied).
  DispatchArguments(std::initializer_list<Variant> arguments);
  ~DispatchArguments();
  DispatchArguments(const DispatchArguments&) = delete;
  DispatchArguments& operator=(const DispatchArguments&) = delete;

  // Appends `value` as the next argument.
  DispatchArguments& Add(Variant value);
  UINT Count() const { return static_cast<UINT>(reversed_.size()); }

  // The parameters of a method call or a property get: all arguments positional. Valid until
  // the next change to this object.
  DISPPARAMS* ForCall();
  // The parameters of a property put: the last argument is the new value, named
  // DISPID_PROPERTYPUT; those before it are positional. There must be at least one argument.
  DISPPARAMS* ForPropertyPut();

 private:
  std::vector<VARIANT> reversed_;  // last declared argument first, as rgvarg wants them
  DISPID propertyPutName_ = DISPID_PROPERTYPUT;
  DISPPARAMS params_{};
};

// The positional argument at `position` (0 for the first declared) of `params`, or null when
// the caller passed fewer.
VARIANT* PositionalArgument(const DISPPARAMS& params, UINT position);
// The argument named `name` (DISPID_PROPERTYPUT for a property put's value), or null.
VARIANT* NamedArgument(const DISPPARAMS& params, DISPID name);
// Whether `value` stands for an omitted optional argument: VT_ERROR with DISP_E_PARAMNOTFOUND.
bool IsMissing(const VARIANT& value);

// The common calls. Each fails with E_POINTER for a null `object`; `result` may be null, and
// otherwise is cleared and then receives the value.

// Calls method `member` with `arguments`.
HRESULT InvokeMethod(IDispatch* object, DISPID member, DispatchArguments& arguments,
                     Variant* result);
// Reads property `member`.
HRESULT GetProperty(IDispatch* object, DISPID member, Variant* result);
// Sets property `member` to `value`.
HRESULT PutProperty(IDispatch* object, DISPID member, Variant value);
// The DISPID of the member called `name`.
HRESULT GetDispatchId(IDispatch* object, const char* name, DISPID* id);

#endif  // PLATFORM_DISPATCH_ARGUMENTS_H
