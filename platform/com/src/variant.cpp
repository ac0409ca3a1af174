/*
 * Manages what a VARIANT owns, through the C-style functions and the Variant wrapper built on
 * them. Strings and arrays are duplicated on copy, interface pointers are reference counted, and
 * plain values and references are copied bit for bit. Moves, Adopt and Detach transfer ownership
 * without copying, so exactly one holder must clear the value afterwards.
 */
#include "platform/variant.h"

#include <limits>

#include "platform/dispatch.h"
#include "platform/safe_array.h"

namespace {

// Accepts the listed types and one by-reference level over them. VT_VARIANT is valid only by
// reference, and VT_BYREF alone is refused because its target would be VT_EMPTY. Removing the flag
// before the recursive call ends the recursion after one step.
bool IsKnownType(VARTYPE type) {
  switch (type) {
    case VT_EMPTY:
    case VT_I2:
    case VT_I4:
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_ERROR:
    case VT_BOOL:
    case VT_UNKNOWN:
    case VT_ARRAY | VT_VARIANT:
      return true;
    default:
      break;
  }
  if ((type & VT_BYREF) == 0) return false;
  const auto target = static_cast<VARTYPE>(type & ~VT_BYREF);
  return target == VT_VARIANT || (target != VT_EMPTY && IsKnownType(target));
}

}  // namespace

void VariantInit(VARIANT* value) { value->vt = VT_EMPTY; }

// Also refuses an unknown `vt`, so the VARIANT must have been initialised. On either refusal, for
// the type or for a locked array, the value is left as it was.
HRESULT VariantClear(VARIANT* value) {
  if (value == nullptr) return E_INVALIDARG;
  if (!IsKnownType(value->vt)) return DISP_E_BADVARTYPE;
  if (value->vt == (VT_ARRAY | VT_VARIANT) && value->parray != nullptr &&
      value->parray->cLocks > 0) {
    return DISP_E_ARRAYISLOCKED;
  }
  // Emptied before anything is released, so code run by a Release sees no stale value.
  const VARIANT old = *value;
  value->vt = VT_EMPTY;
  switch (old.vt) {
    case VT_BSTR:
      SysFreeString(old.bstrVal);
      break;
    case VT_DISPATCH:
      if (old.pdispVal != nullptr) old.pdispVal->Release();
      break;
    case VT_UNKNOWN:
      if (old.punkVal != nullptr) old.punkVal->Release();
      break;
    case VT_ARRAY | VT_VARIANT:
      SafeArrayDestroy(old.parray);
      break;
    default:
      break;  // plain values and references own nothing
  }
  return S_OK;
}

HRESULT VariantCopy(VARIANT* destination, const VARIANT* source) {
  if (destination == nullptr || source == nullptr) return E_INVALIDARG;
  if (destination == source) return S_OK;
  if (!IsKnownType(source->vt)) return DISP_E_BADVARTYPE;
  // The old value is gone from here on, so a later allocation or array copy failure leaves the
  // destination VT_EMPTY.
  const HRESULT cleared = VariantClear(destination);
  if (FAILED(cleared)) return cleared;

  VARIANT copy = *source;
  switch (source->vt) {
    case VT_BSTR:
      if (source->bstrVal != nullptr) {
        // The stored length is used, not a search for a nul, so embedded nuls survive. A null
        // string stays null.
        copy.bstrVal = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
        if (copy.bstrVal == nullptr) return E_OUTOFMEMORY;
      }
      break;
    case VT_DISPATCH:
      if (copy.pdispVal != nullptr) copy.pdispVal->AddRef();
      break;
    case VT_UNKNOWN:
      if (copy.punkVal != nullptr) copy.punkVal->AddRef();
      break;
    case VT_ARRAY | VT_VARIANT: {
      const HRESULT copied = SafeArrayCopy(source->parray, &copy.parray);
      if (FAILED(copied)) return copied;
      break;
    }
    default:
      break;
  }
  *destination = copy;
  return S_OK;
}

Variant::Variant(const Variant& other) {
  VariantInit(&value_);
  // If the copy fails, the new object stays VT_EMPTY.
  VariantCopy(&value_, &other.value_);
}

Variant& Variant::operator=(const Variant& other) {
  if (this != &other) VariantCopy(&value_, &other.value_);
  return *this;
}

// Emptying `other` after the bitwise copy leaves one owner, so a string or reference is not
// released twice.
Variant::Variant(Variant&& other) noexcept : value_(other.value_) { VariantInit(&other.value_); }

Variant& Variant::operator=(Variant&& other) noexcept {
  if (this != &other) {
    VariantClear(&value_);
    value_ = other.value_;
    VariantInit(&other.value_);
  }
  return *this;
}

Variant Variant::Short(SHORT value) {
  Variant result;
  result.value_.vt = VT_I2;
  result.value_.iVal = value;
  return result;
}

Variant Variant::Long(LONG value) {
  Variant result;
  result.value_.vt = VT_I4;
  result.value_.lVal = value;
  return result;
}

Variant Variant::Bool(bool value) {
  Variant result;
  result.value_.vt = VT_BOOL;
  // VARIANT_TRUE is -1, all bits set, so a C++ `true` cannot be stored directly.
  result.value_.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  return result;
}

// Copies the text with its length, so it needs no terminator. A size beyond UINT or a failed
// allocation gives a VT_BSTR holding null, not an error.
Variant Variant::String(std::string_view text) {
  Variant result;
  result.value_.vt = VT_BSTR;
  result.value_.bstrVal = text.size() <= std::numeric_limits<UINT>::max()
                              ? SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))
                              : nullptr;
  return result;
}

// Adds its own reference, so the caller keeps the one it has. Null is allowed and stays
// VT_DISPATCH.
Variant Variant::Dispatch(IDispatch* object) {
  Variant result;
  result.value_.vt = VT_DISPATCH;
  result.value_.pdispVal = object;
  if (object != nullptr) object->AddRef();
  return result;
}

Variant Variant::Unknown(IUnknown* object) {
  Variant result;
  result.value_.vt = VT_UNKNOWN;
  result.value_.punkVal = object;
  if (object != nullptr) object->AddRef();
  return result;
}

Variant Variant::Error(SCODE code) {
  Variant result;
  result.value_.vt = VT_ERROR;
  result.value_.scode = code;
  return result;
}

// Stores just the pointer, so `target` must outlive this value and its copies. A callee can write
// its answer through it.
Variant Variant::BoolRef(VARIANT_BOOL* target) {
  Variant result;
  result.value_.vt = VT_BYREF | VT_BOOL;
  result.value_.pboolVal = target;
  return result;
}

// Takes over what `owned` holds without a new reference or copy, so the caller must not clear it
// afterwards. CopyOf is the counterpart that leaves the caller's value alone.
Variant Variant::Adopt(const VARIANT& owned) {
  Variant result;
  result.value_ = owned;
  return result;
}

Variant Variant::CopyOf(const VARIANT& value) {
  Variant result;
  VariantCopy(&result.value_, &value);
  return result;
}

// The caller now has to clear the returned value or hand it on, as DispatchArguments::Add does by
// storing it in its array.
VARIANT Variant::Detach() {
  const VARIANT held = value_;
  VariantInit(&value_);
  return held;
}
