// IDispatch: calls to an object's members by number (DISPID), with the arguments as VARIANTs.
//
// This header also brings in the value types that automation calls use: BSTR (bstr.h),
// VARIANT (variant.h), SAFEARRAY (safe_array.h) and the DISP_E_* codes (dispatch_errors.h).
//
// Names handed to GetIDsOfNames are UTF-8 C strings, like our BSTRs.
#ifndef PLATFORM_DISPATCH_H
#define PLATFORM_DISPATCH_H

#include "platform/bstr.h"
#include "platform/dispatch_errors.h"
#include "platform/safe_array.h"
#include "platform/types.h"
#include "platform/unknown.h"
#include "platform/variant.h"

using DISPID = LONG;
using LCID = DWORD;

inline constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
inline constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;

// The reserved interface argument of GetIDsOfNames and Invoke.
inline constexpr const IID& IID_NULL = GUID_NULL;

inline constexpr DISPID DISPID_VALUE = 0;
inline constexpr DISPID DISPID_UNKNOWN = -1;
// The name of the new value among the arguments of a property put.
inline constexpr DISPID DISPID_PROPERTYPUT = -3;

// What an Invoke asks of the member; the flags may be combined.
inline constexpr WORD DISPATCH_METHOD = 1;
inline constexpr WORD DISPATCH_PROPERTYGET = 2;
inline constexpr WORD DISPATCH_PROPERTYPUT = 4;
inline constexpr WORD DISPATCH_PROPERTYPUTREF = 8;

// The arguments of one Invoke. rgvarg holds them in reverse: the last declared argument is
// rgvarg[0]. The named arguments come first in rgvarg, rgvarg[i] being the one named
// rgdispidNamedArgs[i]; the positional ones follow, the first declared argument last. A
// property put passes its new value named DISPID_PROPERTYPUT.
struct DISPPARAMS {
  VARIANT* rgvarg;
  DISPID* rgdispidNamedArgs;
  UINT cArgs;  // all arguments, named ones included
  UINT cNamedArgs;
};

// What a member that failed with DISP_E_EXCEPTION tells about the failure. The caller owns
// the strings; ClearExcepInfo frees them.
struct EXCEPINFO {
  WORD wCode;  // an error number, or 0 when scode is used
  WORD wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  DWORD dwHelpContext;
  SCODE scode;
};

// Frees the strings of `info` and zeroes it.
inline void ClearExcepInfo(EXCEPINFO* info) {
  SysFreeString(info->bstrSource);
  SysFreeString(info->bstrDescription);
  SysFreeString(info->bstrHelpFile);
  *info = EXCEPINFO{};
}

// Type information. We never provide it: GetTypeInfoCount answers 0 everywhere.
struct ITypeInfo : IUnknown {
  static constexpr IID iid{0x00020401, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

 protected:
  ~ITypeInfo() = default;
};

struct IDispatch : IUnknown {
  static constexpr IID iid{0x00020400, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

  // 1 when GetTypeInfo gives type information, otherwise 0.
  virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
  virtual HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) = 0;
  // The DISPIDs of `names[0]`, a member, and of `names[1..count)`, names of its arguments.
  // `riid` is IID_NULL. A name not known gets DISPID_UNKNOWN and the call DISP_E_UNKNOWNNAME.
  virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale,
                                DISPID* ids) = 0;
  // Calls the member `member` as `flags` asks. The arguments stay the caller's: the member
  // reads them and may write only through by-reference ones. `result`, which may be null
  // when no value is wanted, is an empty VARIANT that receives the value. A failure inside
  // the member may be DISP_E_EXCEPTION with `exception` (may be null) filled in. For
  // DISP_E_TYPEMISMATCH and DISP_E_PARAMNOTFOUND, `*argumentError` (may be null) receives
  // the rgvarg index of the argument at fault. `riid` is IID_NULL.
  virtual HRESULT Invoke(DISPID member, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params,
                         VARIANT* result, EXCEPINFO* exception, UINT* argumentError) = 0;

 protected:
  ~IDispatch() = default;
};

inline constexpr const IID& IID_IDispatch = IDispatch::iid;
inline constexpr const IID& IID_ITypeInfo = ITypeInfo::iid;

#endif  // PLATFORM_DISPATCH_H
