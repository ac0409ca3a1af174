/*
 * Checks one-dimensional arrays of VARIANT: their bounds, element copying, locking and
 * destruction. Indexes are passed by address and count from the array's own lower bound, while
 * pvData counts from zero, and the tests use both to see what was stored. Ownership shows in
 * string pointers that must differ between copies and in the reference count of a FakeDispatch
 * held by an element.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string_view>

#include "fake_objects.h"
#include "platform/dispatch.h"

namespace {

using fakes::FakeDispatch;

std::string_view Text(BSTR text) { return {text, SysStringLen(text)}; }

// Dimensions are numbered from 1, so this asks about the first and only one.
LONG LowerBound(SAFEARRAY* array) {
  LONG bound = 0;
  EXPECT_EQ(SafeArrayGetLBound(array, 1, &bound), S_OK);
  return bound;
}

LONG UpperBound(SAFEARRAY* array) {
  LONG bound = 0;
  EXPECT_EQ(SafeArrayGetUBound(array, 1, &bound), S_OK);
  return bound;
}

TEST(SafeArray, CreatesEmptyElementsWithinItsBounds) {
  // Three elements from -1 have the indexes -1, 0 and 1, so the upper bound is -1 + 3 - 1 = 1.
  SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, -1, 3);
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(SafeArrayGetDim(array), 1u);
  EXPECT_EQ(LowerBound(array), -1);
  EXPECT_EQ(UpperBound(array), 1);
  for (LONG i = -1; i <= 1; ++i) {
    VARIANT element;
    ASSERT_EQ(SafeArrayGetElement(array, &i, &element), S_OK);
    EXPECT_EQ(element.vt, VT_EMPTY);
  }
  LONG bound = 0;
  EXPECT_EQ(SafeArrayGetLBound(array, 2, &bound), DISP_E_BADINDEX);
  EXPECT_EQ(SafeArrayDestroy(array), S_OK);

  SAFEARRAY* empty = SafeArrayCreateVector(VT_VARIANT, 5, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(LowerBound(empty), 5);
  // Without elements the upper bound falls one below the lower: 5 + 0 - 1 = 4.
  EXPECT_EQ(UpperBound(empty), 4);
  EXPECT_EQ(SafeArrayDestroy(empty), S_OK);
  EXPECT_EQ(SafeArrayDestroy(nullptr), S_OK);
}

TEST(SafeArray, RefusesOtherElementTypesAndBoundsBeyondLong) {
  EXPECT_EQ(SafeArrayCreateVector(VT_I4, 0, 1), nullptr);
  EXPECT_EQ(SafeArrayCreateVector(VT_BSTR, 0, 1), nullptr);
  constexpr LONG kMax = std::numeric_limits<LONG>::max();
  // Two elements from kMax would need an upper bound of kMax + 1, which a LONG cannot hold. One
  // element ends exactly at kMax and is allowed.
  EXPECT_EQ(SafeArrayCreateVector(VT_VARIANT, kMax, 2), nullptr);
  SAFEARRAY* last = SafeArrayCreateVector(VT_VARIANT, kMax, 1);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(UpperBound(last), kMax);
  SafeArrayDestroy(last);
}

TEST(SafeArray, PutAndGetCopyElements) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 1, 2);
  const Variant text = Variant::String("first");
  LONG index = 1;
  ASSERT_EQ(SafeArrayPutElement(array, &index, text.Get()), S_OK);
  // Index 1 is the lower bound and therefore slot 0. The pointers differ because the array keeps
  // its own copy of the string, which it frees separately from text.
  EXPECT_NE(array->pvData[0].bstrVal, text.Get()->bstrVal);

  VARIANT read;
  ASSERT_EQ(SafeArrayGetElement(array, &index, &read), S_OK);
  EXPECT_EQ(read.vt, VT_BSTR);
  EXPECT_NE(read.bstrVal, array->pvData[0].bstrVal);
  EXPECT_EQ(Text(read.bstrVal), "first");
  // The element read is a copy that belongs to the caller, who has to clear it.
  VariantClear(&read);

  // Putting over an element clears what it held.
  const Variant number = Variant::Long(2);
  ASSERT_EQ(SafeArrayPutElement(array, &index, number.Get()), S_OK);
  EXPECT_EQ(array->pvData[0].vt, VT_I4);

  // 0 and 3 lie just outside the bounds 1 to 2. With the smallest LONG, index minus lower bound
  // would overflow a LONG.
  for (LONG outside : {0, 3, std::numeric_limits<LONG>::min()}) {
    EXPECT_EQ(SafeArrayPutElement(array, &outside, number.Get()), DISP_E_BADINDEX) << outside;
    EXPECT_EQ(SafeArrayGetElement(array, &outside, &read), DISP_E_BADINDEX) << outside;
  }
  SafeArrayDestroy(array);
}

TEST(SafeArray, DestroyClearsElementsUnlessLocked) {
  FakeDispatch dispatch;
  SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, 2);
  LONG index = 0;
  const Variant held = Variant::Dispatch(&dispatch);
  SafeArrayPutElement(array, &index, held.Get());
  index = 1;
  const Variant text = Variant::String("freed with the array");
  SafeArrayPutElement(array, &index, text.Get());
  // One reference each for the test, held and the array's element.
  EXPECT_EQ(dispatch.references, 3u);

  void* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(array, &data), S_OK);
  EXPECT_EQ(static_cast<VARIANT*>(data)[0].pdispVal, &dispatch);
  // A refused destroy leaves the elements in place, since data still points at them and the later
  // destroy has to clear them.
  EXPECT_EQ(SafeArrayDestroy(array), DISP_E_ARRAYISLOCKED);
  EXPECT_EQ(SafeArrayUnaccessData(array), S_OK);
  // The one lock is already gone, so an unmatched unlock is reported as an error.
  EXPECT_EQ(SafeArrayUnaccessData(array), E_UNEXPECTED);
  EXPECT_EQ(SafeArrayDestroy(array), S_OK);
  EXPECT_EQ(dispatch.references, 2u);
}

TEST(SafeArray, CopyIsDeep) {
  FakeDispatch dispatch;
  SAFEARRAY* source = SafeArrayCreateVector(VT_VARIANT, 3, 2);
  LONG index = 3;
  const Variant text = Variant::String("text");
  SafeArrayPutElement(source, &index, text.Get());
  index = 4;
  const Variant held = Variant::Dispatch(&dispatch);
  SafeArrayPutElement(source, &index, held.Get());

  SAFEARRAY* copy = nullptr;
  ASSERT_EQ(SafeArrayCopy(source, &copy), S_OK);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(LowerBound(copy), 3);
  EXPECT_EQ(UpperBound(copy), 4);
  EXPECT_NE(copy->pvData[0].bstrVal, source->pvData[0].bstrVal);
  EXPECT_EQ(Text(copy->pvData[0].bstrVal), "text");
  // The test, held, source and copy have one reference each.
  EXPECT_EQ(dispatch.references, 4u);

  SafeArrayDestroy(source);
  // The string in the copy outlives the array it was copied from.
  EXPECT_EQ(Text(copy->pvData[0].bstrVal), "text");
  SafeArrayDestroy(copy);
  EXPECT_EQ(dispatch.references, 2u);

  // Copying a null array succeeds and writes null over the pointer, whose array was destroyed
  // above.
  EXPECT_EQ(SafeArrayCopy(nullptr, &copy), S_OK);
  EXPECT_EQ(copy, nullptr);
}

}  // namespace
