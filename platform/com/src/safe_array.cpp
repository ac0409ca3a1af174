/*
 * Implements one-dimensional SAFEARRAYs whose elements are VARIANTs. The array owns its elements:
 * they go in and out as copies made by VariantCopy, and destruction clears them. Access to the raw
 * data is counted in cLocks, and an array with a nonzero count cannot be destroyed until each
 * access is matched by an unaccess.
 */
#include "platform/safe_array.h"

#include <cstdint>
#include <limits>
#include <new>

namespace {

// The element at `index`, or null outside the bounds.
VARIANT* ElementAt(SAFEARRAY* array, LONG index) {
  // Widened to 64 bits because the difference of two LONGs may not fit in one. With lower bound 1
  // and three elements, index 3 gives offset 2 and index 4 gives offset 3, which is refused.
  const std::int64_t offset = std::int64_t{index} - array->rgsabound[0].lLbound;
  if (offset < 0 || offset >= std::int64_t{array->rgsabound[0].cElements}) return nullptr;
  return array->pvData + offset;
}

void ClearElements(SAFEARRAY* array) {
  for (ULONG i = 0; i < array->rgsabound[0].cElements; ++i) VariantClear(&array->pvData[i]);
}

}  // namespace

SAFEARRAY* SafeArrayCreateVector(VARTYPE type, LONG lowerBound, ULONG count) {
  if (type != VT_VARIANT) return nullptr;
  // Computed in 64 bits so the sum cannot wrap. A lower bound of 2147483647 allows one element,
  // and a second would need an index beyond LONG.
  if (std::int64_t{lowerBound} + count - 1 > std::numeric_limits<LONG>::max()) return nullptr;
  auto* array = new (std::nothrow) SAFEARRAY{};
  if (array == nullptr) return nullptr;
  if (count > 0) {
    array->pvData = new (std::nothrow) VARIANT[count]();  // zeroed: VT_EMPTY
    if (array->pvData == nullptr) {
      delete array;
      return nullptr;
    }
  }
  array->cDims = 1;
  array->cbElements = sizeof(VARIANT);
  array->rgsabound[0] = SAFEARRAYBOUND{count, lowerBound};
  return array;
}

HRESULT SafeArrayDestroy(SAFEARRAY* array) {
  if (array == nullptr) return S_OK;
  // Tested before anything is cleared, so a refused call leaves the array intact and still owned
  // by the caller.
  if (array->cLocks > 0) return DISP_E_ARRAYISLOCKED;
  ClearElements(array);
  delete[] array->pvData;
  delete array;
  return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* source, SAFEARRAY** copy) {
  if (copy == nullptr) return E_INVALIDARG;
  *copy = nullptr;
  if (source == nullptr) return S_OK;
  const SAFEARRAYBOUND bound = source->rgsabound[0];
  SAFEARRAY* result = SafeArrayCreateVector(VT_VARIANT, bound.lLbound, bound.cElements);
  if (result == nullptr) return E_OUTOFMEMORY;
  for (ULONG i = 0; i < bound.cElements; ++i) {
    const HRESULT copied = VariantCopy(&result->pvData[i], &source->pvData[i]);
    if (FAILED(copied)) {
      // The elements not reached yet are still VT_EMPTY, so destroying the partial copy releases
      // just what was copied. `*copy` stays null.
      SafeArrayDestroy(result);
      return copied;
    }
  }
  *copy = result;
  return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* array) { return array == nullptr ? 0 : array->cDims; }

HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dimension, LONG* bound) {
  if (array == nullptr || bound == nullptr) return E_INVALIDARG;
  if (dimension != 1) return DISP_E_BADINDEX;
  *bound = array->rgsabound[0].lLbound;
  return S_OK;
}

// The bound is inclusive: lower bound 1 with three elements gives 3, and an empty array with lower
// bound 0 gives -1.
HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dimension, LONG* bound) {
  if (array == nullptr || bound == nullptr) return E_INVALIDARG;
  if (dimension != 1) return DISP_E_BADINDEX;
  // Fits: creation refuses arrays whose upper bound would not.
  *bound = static_cast<LONG>(std::int64_t{array->rgsabound[0].lLbound} +
                             array->rgsabound[0].cElements - 1);
  return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY* array, const LONG* index, void* element) {
  if (array == nullptr || index == nullptr || element == nullptr) return E_INVALIDARG;
  const VARIANT* source = ElementAt(array, *index);
  if (source == nullptr) return DISP_E_BADINDEX;
  auto* destination = static_cast<VARIANT*>(element);
  // Initialised rather than cleared, so `element` may be uninitialised memory. A value it already
  // owns would not be released. The caller must clear the copy it receives.
  VariantInit(destination);
  return VariantCopy(destination, source);
}

HRESULT SafeArrayPutElement(SAFEARRAY* array, const LONG* index, const void* element) {
  if (array == nullptr || index == nullptr || element == nullptr) return E_INVALIDARG;
  VARIANT* destination = ElementAt(array, *index);
  if (destination == nullptr) return DISP_E_BADINDEX;
  // VariantCopy clears the old element before storing the new one, and the caller keeps ownership
  // of `element`.
  return VariantCopy(destination, static_cast<const VARIANT*>(element));
}

HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data) {
  if (array == nullptr || data == nullptr) return E_INVALIDARG;
  ++array->cLocks;
  *data = array->pvData;
  return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* array) {
  if (array == nullptr) return E_INVALIDARG;
  if (array->cLocks == 0) return E_UNEXPECTED;
  --array->cLocks;
  return S_OK;
}
