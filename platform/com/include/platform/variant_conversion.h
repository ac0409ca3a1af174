// VariantChangeType: a VARIANT's value as another type.
//
// Conversions among VT_EMPTY, VT_I2, VT_I4, VT_BOOL and VT_BSTR, which is what arguments and
// property values in our object models need:
//   - numbers to numbers by value; DISP_E_OVERFLOW when the value does not fit;
//   - VT_BOOL to a number: -1 or 0; a number to VT_BOOL: nonzero is true;
//   - a number to VT_BSTR: its decimal digits; VT_BOOL to VT_BSTR: "-1" or "0", or "True" or
//     "False" with VARIANT_ALPHABOOL;
//   - VT_BSTR to a number: decimal digits with an optional sign, spaces around allowed;
//     to VT_BOOL: "True" or "False" in any case, or a number;
//   - VT_EMPTY to 0, false or the empty string.
// A by-reference source is read through its reference. Converting to the source's own type
// is a VariantCopy. Anything else is DISP_E_TYPEMISMATCH.
#ifndef PLATFORM_VARIANT_CONVERSION_H
#define PLATFORM_VARIANT_CONVERSION_H

#include "platform/types.h"
#include "platform/variant.h"

inline constexpr USHORT VARIANT_ALPHABOOL = 0x0002;

// Makes `destination` (cleared first) the value of `source` as type `type`. `destination`
// may be `source`. On failure `destination` is left as it was.
HRESULT VariantChangeType(VARIANT* destination, const VARIANT* source, USHORT flags, VARTYPE type);

#endif  // PLATFORM_VARIANT_CONVERSION_H
