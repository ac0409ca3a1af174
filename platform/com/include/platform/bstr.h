// BSTR: the string type of automation calls.
//
// Our BSTR holds UTF-8. It points at the first of its bytes; the 32-bit byte count sits just
// before them and a NUL just after, so a BSTR can be read as a C string and may also carry
// embedded NULs (its length then comes only from SysStringLen). Lengths count bytes, not
// characters. A null BSTR is a valid empty string for every function here.
//
// BSTRs come from the C heap, so a BSTR allocated in one module may be freed in another.
// Whoever holds a BSTR frees it exactly once with SysFreeString.
#ifndef PLATFORM_BSTR_H
#define PLATFORM_BSTR_H

#include "platform/types.h"

using UINT = unsigned int;
using OLECHAR = char;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
using BSTR = OLECHAR*;

// A copy of the NUL-terminated `text`; null for null `text` or when memory runs out.
BSTR SysAllocString(LPCOLESTR text);
// A copy of exactly `length` bytes of `text`, NULs included, then a NUL. Null `text` gives
// `length` zero bytes. Null when memory runs out.
BSTR SysAllocStringLen(LPCOLESTR text, UINT length);
// Frees `text`; null is ignored.
void SysFreeString(BSTR text);
// The length of `text` in bytes, without the final NUL; 0 for null.
UINT SysStringLen(BSTR text);
// The same as SysStringLen: our characters are bytes.
UINT SysStringByteLen(BSTR text);

#endif  // PLATFORM_BSTR_H
