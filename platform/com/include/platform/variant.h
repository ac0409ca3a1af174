// VARIANT: one automation value tagged with its type, and Variant, which owns one.
//
// Ownership: a VARIANT owns what its type says it holds: a VT_BSTR its string, a VT_DISPATCH
// or VT_UNKNOWN one reference to its interface (null allowed), a VT_ARRAY | VT_VARIANT its
// array (null allowed). A by-reference variant (VT_BYREF | type) points at a value that
// someone else owns and owns nothing itself. VariantClear frees what is owned, VariantCopy
// duplicates it. The other types are plain values.
//
// The types known here are VT_EMPTY, VT_I2, VT_I4, VT_BSTR, VT_DISPATCH, VT_ERROR, VT_BOOL,
// VT_UNKNOWN; VT_ARRAY | VT_VARIANT; and VT_BYREF with any of those but VT_EMPTY, or with
// VT_VARIANT. Other types give DISP_E_BADVARTYPE.
#ifndef PLATFORM_VARIANT_H
#define PLATFORM_VARIANT_H

#include <cstdint>
#include <string_view>

#include "platform/bstr.h"
#include "platform/dispatch_errors.h"
#include "platform/types.h"
#include "platform/unknown.h"

struct IDispatch;
struct SAFEARRAY;

using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using VARTYPE = std::uint16_t;

inline constexpr VARTYPE VT_EMPTY = 0;
inline constexpr VARTYPE VT_I2 = 2;
inline constexpr VARTYPE VT_I4 = 3;
inline constexpr VARTYPE VT_BSTR = 8;
inline constexpr VARTYPE VT_DISPATCH = 9;
inline constexpr VARTYPE VT_ERROR = 10;
inline constexpr VARTYPE VT_BOOL = 11;
inline constexpr VARTYPE VT_VARIANT = 12;
inline constexpr VARTYPE VT_UNKNOWN = 13;
inline constexpr VARTYPE VT_ARRAY = 0x2000;
inline constexpr VARTYPE VT_BYREF = 0x4000;
inline constexpr VARTYPE VT_TYPEMASK = 0x0FFF;

// The automation truth value: all bits set for true.
using VARIANT_BOOL = std::int16_t;
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

struct VARIANT {
  VARTYPE vt;
  union {
    LONG lVal;               // VT_I4
    SHORT iVal;              // VT_I2
    VARIANT_BOOL boolVal;    // VT_BOOL
    SCODE scode;             // VT_ERROR
    BSTR bstrVal;            // VT_BSTR
    IUnknown* punkVal;       // VT_UNKNOWN
    IDispatch* pdispVal;     // VT_DISPATCH
    SAFEARRAY* parray;       // VT_ARRAY | VT_VARIANT
    LONG* plVal;             // VT_BYREF | VT_I4
    SHORT* piVal;            // VT_BYREF | VT_I2
    VARIANT_BOOL* pboolVal;  // VT_BYREF | VT_BOOL
    SCODE* pscode;           // VT_BYREF | VT_ERROR
    BSTR* pbstrVal;          // VT_BYREF | VT_BSTR
    IUnknown** ppunkVal;     // VT_BYREF | VT_UNKNOWN
    IDispatch** ppdispVal;   // VT_BYREF | VT_DISPATCH
    SAFEARRAY** pparray;     // VT_BYREF | VT_ARRAY | VT_VARIANT
    VARIANT* pvarVal;        // VT_BYREF | VT_VARIANT
    void* byref;             // any VT_BYREF
  };
};
using VARIANTARG = VARIANT;

// Makes `value` VT_EMPTY without looking at what it held.
void VariantInit(VARIANT* value);
// Frees what `value` owns and makes it VT_EMPTY. DISP_E_BADVARTYPE for an unknown type and
// DISP_E_ARRAYISLOCKED for a locked array, both leaving `value` as it was; E_INVALIDARG for
// null.
HRESULT VariantClear(VARIANT* value);
// Clears `destination`, then makes it a copy of `source` that owns its own string, reference
// or array (deep); a by-reference source gives the same reference. Copying a variant onto
// itself does nothing. When `source` has an unknown type, or `destination` cannot be cleared,
// `destination` is left as it was; after any other failure it is VT_EMPTY.
HRESULT VariantCopy(VARIANT* destination, const VARIANT* source);

// Owns one VARIANT and clears it on destruction.
class Variant {
 public:
  Variant() { VariantInit(&value_); }
  ~Variant() { VariantClear(&value_); }
  // Deep copies (VariantCopy); a copy that fails leaves this VT_EMPTY.
  Variant(const Variant& other);
  Variant& operator=(const Variant& other);
  // Takes over what `other` holds and leaves it VT_EMPTY.
  Variant(Variant&& other) noexcept;
  Variant& operator=(Variant&& other) noexcept;

  static Variant Short(SHORT value);             // VT_I2
  static Variant Long(LONG value);               // VT_I4
  static Variant Bool(bool value);               // VT_BOOL
  static Variant String(std::string_view text);  // VT_BSTR holding a copy of `text`
  static Variant Dispatch(IDispatch* object);    // VT_DISPATCH; takes a new reference
  static Variant Unknown(IUnknown* object);      // VT_UNKNOWN; takes a new reference
  static Variant Error(SCODE code);              // VT_ERROR
  // An omitted optional argument: VT_ERROR with DISP_E_PARAMNOTFOUND.
  static Variant Missing() { return Error(DISP_E_PARAMNOTFOUND); }
  // A truth value as VT_I2, -1 or 0: the form the mail client's object model takes for its
  // optional flag arguments.
  static Variant ShortBool(bool value) { return Short(value ? VARIANT_TRUE : VARIANT_FALSE); }
  // VT_BYREF | VT_BOOL pointing at `target`, which the caller keeps alive.
  static Variant BoolRef(VARIANT_BOOL* target);
  // Takes over what `owned` holds; the caller must no longer clear it.
  static Variant Adopt(const VARIANT& owned);
  // A deep copy of `value` (VariantCopy).
  static Variant CopyOf(const VARIANT& value);

  // Hands over what is held to the caller, who must clear it; this becomes VT_EMPTY.
  VARIANT Detach();
  void Clear() { VariantClear(&value_); }
  // Clears and gives the address for an out argument such as Invoke's result.
  VARIANT* Put() {
    Clear();
    return &value_;
  }
  VARIANT* Get() { return &value_; }
  const VARIANT* Get() const { return &value_; }
  VARTYPE Type() const { return value_.vt; }

 private:
  VARIANT value_;
};

#endif  // PLATFORM_VARIANT_H
