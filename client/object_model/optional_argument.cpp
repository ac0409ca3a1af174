/*
 * Turns VARIANT arguments into plain C++ values. The three typed readers share Convert, which
 * tells an omitted argument from a converted one, and ReadItemKey uses two of them to read a key
 * as a name or as a position.
 */
#include "optional_argument.h"

#include <utility>

#include "platform/dispatch_arguments.h"
#include "platform/variant_conversion.h"

namespace {

// `argument` as `type` in `*converted`, or S_FALSE when it was omitted.
HRESULT Convert(const VARIANT& argument, VARTYPE type, Variant* converted) {
  // S_FALSE is a success code, so callers test FAILED first and then S_FALSE, before they read
  // `converted`, which is still empty in that case.
  if (IsMissing(argument)) return S_FALSE;
  return VariantChangeType(converted->Put(), &argument, 0, type);
}

}  // namespace

HRESULT OptionalLong(const VARIANT& argument, LONG fallback, LONG* value) {
  if (value == nullptr) return E_POINTER;
  Variant converted;
  const HRESULT hr = Convert(argument, VT_I4, &converted);
  if (FAILED(hr)) return hr;
  *value = hr == S_FALSE ? fallback : converted.Get()->lVal;
  return S_OK;
}

HRESULT OptionalBool(const VARIANT& argument, bool fallback, bool* value) {
  if (value == nullptr) return E_POINTER;
  Variant converted;
  const HRESULT hr = Convert(argument, VT_BOOL, &converted);
  // VARIANT_TRUE is -1, so the value is compared with VARIANT_FALSE and any nonzero value counts
  // as true.
  if (FAILED(hr)) return hr;
  *value = hr == S_FALSE ? fallback : converted.Get()->boolVal != VARIANT_FALSE;
  return S_OK;
}

HRESULT OptionalString(const VARIANT& argument, const std::string& fallback, std::string* value) {
  if (value == nullptr) return E_POINTER;
  Variant converted;
  const HRESULT hr = Convert(argument, VT_BSTR, &converted);
  if (FAILED(hr)) return hr;
  if (hr == S_FALSE) {
    *value = fallback;
  } else {
    // A null BSTR is a valid empty string, for which SysStringLen gives 0.
    const BSTR text = converted.Get()->bstrVal;
    *value = std::string(text == nullptr ? "" : text, SysStringLen(text));
  }
  return S_OK;
}

HRESULT ReadItemKey(const VARIANT& index, ItemKey* key) {
  if (key == nullptr) return E_POINTER;
  if (IsMissing(index)) return DISP_E_PARAMNOTFOUND;
  // The mask drops VT_BYREF, so a string passed by reference is a name too. Strings are picked out
  // first because "2" would otherwise convert to position 2.
  if ((index.vt & VT_TYPEMASK) == VT_BSTR) {
    std::string name;
    const HRESULT hr = OptionalString(index, "", &name);
    if (FAILED(hr)) return hr;
    *key = ItemKey{std::move(name), 0};
    return S_OK;
  }
  LONG position = 0;
  const HRESULT hr = OptionalLong(index, 0, &position);
  if (FAILED(hr)) return hr;
  *key = ItemKey{std::nullopt, position};
  return S_OK;
}
