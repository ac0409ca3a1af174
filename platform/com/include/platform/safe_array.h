// SAFEARRAY: a counted array that automation calls pass inside a VARIANT.
//
// Ours has one dimension and holds only VARIANTs (VT_VARIANT), which is what the add-in's
// calls pass (the `custom` argument of the connection methods). The array owns its elements:
// each is a VARIANT under the ownership rules of variant.h, cleared when the array is
// destroyed. Elements are addressed by index from the lower bound given at creation.
//
// While SafeArrayAccessData's pointer is out the array is locked and cannot be destroyed.
#ifndef PLATFORM_SAFE_ARRAY_H
#define PLATFORM_SAFE_ARRAY_H

#include "platform/dispatch_errors.h"
#include "platform/types.h"
#include "platform/variant.h"

struct SAFEARRAYBOUND {
  ULONG cElements;
  LONG lLbound;
};

struct SAFEARRAY {
  USHORT cDims;      // always 1
  ULONG cbElements;  // the size of one element: sizeof(VARIANT)
  ULONG cLocks;      // accesses not yet undone
  VARIANT* pvData;   // rgsabound[0].cElements elements; null when there are none
  SAFEARRAYBOUND rgsabound[1];
};
using LPSAFEARRAY = SAFEARRAY*;

// An array of `count` VT_EMPTY elements indexed from `lowerBound`. Null unless `type` is
// VT_VARIANT, when the upper bound would not fit a LONG, or when memory runs out.
SAFEARRAY* SafeArrayCreateVector(VARTYPE type, LONG lowerBound, ULONG count);
// Clears every element and frees the array; null is accepted. DISP_E_ARRAYISLOCKED while
// locked, leaving the array as it was.
HRESULT SafeArrayDestroy(SAFEARRAY* array);
// A new array with the same bounds and a copy (VariantCopy) of every element. Null `source`
// gives null `*copy`. On failure `*copy` is null.
HRESULT SafeArrayCopy(SAFEARRAY* source, SAFEARRAY** copy);

// The number of dimensions: 1, or 0 for null.
UINT SafeArrayGetDim(SAFEARRAY* array);
// The lowest and the highest index of dimension `dimension` (1 is the only one). An empty
// array's upper bound is one below its lower bound.
HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dimension, LONG* bound);
HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dimension, LONG* bound);

// Copies (VariantCopy) the element at `*index` into the VARIANT at `element`, which is
// written as an out argument: what it held before is not cleared. DISP_E_BADINDEX outside
// the bounds.
HRESULT SafeArrayGetElement(SAFEARRAY* array, const LONG* index, void* element);
// Replaces the element at `*index` with a copy (VariantCopy) of the VARIANT at `element`.
// DISP_E_BADINDEX outside the bounds.
HRESULT SafeArrayPutElement(SAFEARRAY* array, const LONG* index, const void* element);

// Locks the array and gives its elements (VARIANT*, the first at the lower bound).
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
// Undoes one SafeArrayAccessData; E_UNEXPECTED when the array is not locked.
HRESULT SafeArrayUnaccessData(SAFEARRAY* array);

#endif  // PLATFORM_SAFE_ARRAY_H
