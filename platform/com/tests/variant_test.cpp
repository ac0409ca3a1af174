/*
 * Checks who owns what in a VARIANT, first for the plain functions VariantClear and VariantCopy
 * and then for the Variant wrapper. The helpers below build raw variants that own a string, a
 * reference or an array, and the test has to clear them or hand them over. Ownership is observed
 * from outside, by comparing string pointers and by following the reference count of a fake
 * object, which starts at 1 for the test itself.
 */
#include <gtest/gtest.h>

#include <string_view>
#include <utility>

#include "fake_objects.h"
#include "platform/dispatch.h"

namespace {

using fakes::CountedUnknown;
using fakes::FakeDispatch;

// Uses the stored length, so text with embedded nulls is compared in full.
std::string_view Text(BSTR text) { return {text, SysStringLen(text)}; }

// The result owns a newly allocated string, which the caller must clear.
VARIANT StringVariant(std::string_view text) {
  VARIANT value;
  value.vt = VT_BSTR;
  // The length is passed along because a string_view need not be null-terminated and may contain
  // nulls.
  value.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return value;
}

VARIANT DispatchVariant(FakeDispatch* object) {
  VARIANT value;
  value.vt = VT_DISPATCH;
  value.pdispVal = object;
  // This is the reference the variant owns; clearing the variant releases it and brings the count
  // back.
  object->AddRef();
  return value;
}

// An array of two elements: a string and a reference to `object`.
VARIANT ArrayVariant(FakeDispatch* object) {
  VARIANT value;
  value.vt = VT_ARRAY | VT_VARIANT;
  value.parray = SafeArrayCreateVector(VT_VARIANT, 0, 2);
  // Writing straight into pvData hands the values over to the array. SafeArrayPutElement would
  // copy them and leave the temporaries to be cleared. The new elements are empty, so nothing is
  // lost by overwriting them.
  value.parray->pvData[0] = StringVariant("element");
  value.parray->pvData[1] = DispatchVariant(object);
  return value;
}

// The number held by a VT_I2, VT_I4, VT_BOOL or VT_ERROR variant.
LONG NumberIn(const VARIANT& value) {
  switch (value.vt) {
    case VT_I2:
      return value.iVal;
    case VT_I4:
      return value.lVal;
    case VT_BOOL:
      return value.boolVal;
    // Taken to be VT_ERROR without a check, so the caller has to make sure of the type first.
    default:
      return value.scode;
  }
}

// ---- VariantClear ----------------------------------------------------------------------

TEST(VariantClear, FreesWhatTheVariantOwns) {
  FakeDispatch dispatch;
  CountedUnknown unknown;

  VARIANT text = StringVariant("owned");
  EXPECT_EQ(VariantClear(&text), S_OK);
  EXPECT_EQ(text.vt, VT_EMPTY);

  VARIANT held = DispatchVariant(&dispatch);
  EXPECT_EQ(VariantClear(&held), S_OK);
  EXPECT_EQ(dispatch.references, 1u);

  VARIANT other;
  other.vt = VT_UNKNOWN;
  other.punkVal = &unknown;
  unknown.AddRef();
  EXPECT_EQ(VariantClear(&other), S_OK);
  EXPECT_EQ(unknown.references, 1u);

  VARIANT array = ArrayVariant(&dispatch);
  EXPECT_EQ(dispatch.references, 2u);
  EXPECT_EQ(VariantClear(&array), S_OK);
  // Clearing the array clears its elements too, which releases the reference held in the second
  // one.
  EXPECT_EQ(dispatch.references, 1u);
  EXPECT_EQ(array.vt, VT_EMPTY);
}

TEST(VariantClear, AcceptsNullStringsInterfacesAndArrays) {
  for (VARTYPE type :
       {VT_BSTR, VT_DISPATCH, VT_UNKNOWN, static_cast<VARTYPE>(VT_ARRAY | VT_VARIANT)}) {
    // The braces leave the pointer null. That is a legal value for these types, with nothing to
    // free or release.
    VARIANT value{};
    value.vt = type;
    EXPECT_EQ(VariantClear(&value), S_OK) << type;
    EXPECT_EQ(value.vt, VT_EMPTY);
  }
}

TEST(VariantClear, LeavesWhatAReferencePointsAt) {
  FakeDispatch dispatch;
  BSTR text = SysAllocString("kept");
  IDispatch* object = &dispatch;
  VARIANT element = StringVariant("inner");
  SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, 1);
  VARIANT_BOOL flag = VARIANT_TRUE;

  // These variants point at variables of the test and own nothing, so clearing one resets its type
  // and leaves the target alone.
  VARIANT references[5]{};
  references[0].vt = VT_BYREF | VT_BSTR;
  references[0].pbstrVal = &text;
  references[1].vt = VT_BYREF | VT_DISPATCH;
  references[1].ppdispVal = &object;
  references[2].vt = VT_BYREF | VT_VARIANT;
  references[2].pvarVal = &element;
  references[3].vt = VT_BYREF | VT_ARRAY | VT_VARIANT;
  references[3].pparray = &array;
  references[4].vt = VT_BYREF | VT_BOOL;
  references[4].pboolVal = &flag;
  for (VARIANT& reference : references) {
    EXPECT_EQ(VariantClear(&reference), S_OK);
    EXPECT_EQ(reference.vt, VT_EMPTY);
  }

  // Had a clear followed its pointer, these checks would find a changed count or read freed
  // memory.
  EXPECT_EQ(Text(text), "kept");
  EXPECT_EQ(dispatch.references, 1u);
  EXPECT_EQ(Text(element.bstrVal), "inner");
  EXPECT_EQ(SafeArrayDestroy(array), S_OK);
  EXPECT_EQ(flag, VARIANT_TRUE);
  // The targets still belong to the test, which frees them itself.
  SysFreeString(text);
  VariantClear(&element);
}

TEST(VariantClear, RefusesUnknownTypesAndLockedArrays) {
  // VT_EMPTY has no value to point at, VT_VARIANT is valid only together with VT_BYREF or
  // VT_ARRAY, and arrays here hold no element type but VT_VARIANT.
  for (int type : {0x40, VT_BYREF | VT_EMPTY, VT_ARRAY | VT_I4, int{VT_VARIANT}, VT_BYREF | 0x40}) {
    VARIANT value{};
    value.vt = static_cast<VARTYPE>(type);
    EXPECT_EQ(VariantClear(&value), DISP_E_BADVARTYPE) << type;
    // A refused clear keeps the type, so the variant still describes what it holds.
    EXPECT_EQ(value.vt, type);
  }

  FakeDispatch dispatch;
  VARIANT array = ArrayVariant(&dispatch);
  void* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(array.parray, &data), S_OK);
  // The pointer in data is still in use, so the clear must fail and keep the array. After the
  // unlock the same call succeeds and releases the element's reference.
  EXPECT_EQ(VariantClear(&array), DISP_E_ARRAYISLOCKED);
  EXPECT_EQ(array.vt, VT_ARRAY | VT_VARIANT);
  ASSERT_EQ(SafeArrayUnaccessData(array.parray), S_OK);
  EXPECT_EQ(VariantClear(&array), S_OK);
  EXPECT_EQ(dispatch.references, 1u);
}

// ---- VariantCopy -----------------------------------------------------------------------

TEST(VariantCopy, DuplicatesStringsReferencesAndArrays) {
  FakeDispatch dispatch;

  // The explicit length of 3 keeps the null and the b; a view made from the bare literal would end
  // after the a.
  VARIANT text = StringVariant(std::string_view("a\0b", 3));
  VARIANT textCopy{};
  ASSERT_EQ(VariantCopy(&textCopy, &text), S_OK);
  EXPECT_NE(textCopy.bstrVal, text.bstrVal);
  EXPECT_EQ(Text(textCopy.bstrVal), std::string_view("a\0b", 3));

  VARIANT held = DispatchVariant(&dispatch);
  VARIANT heldCopy{};
  ASSERT_EQ(VariantCopy(&heldCopy, &held), S_OK);
  EXPECT_EQ(heldCopy.pdispVal, &dispatch);
  // One reference each for the test, held and heldCopy.
  EXPECT_EQ(dispatch.references, 3u);

  VARIANT array = ArrayVariant(&dispatch);
  VARIANT arrayCopy{};
  ASSERT_EQ(VariantCopy(&arrayCopy, &array), S_OK);
  ASSERT_NE(arrayCopy.parray, array.parray);
  EXPECT_NE(arrayCopy.parray->pvData[0].bstrVal, array.parray->pvData[0].bstrVal);
  EXPECT_EQ(Text(arrayCopy.parray->pvData[0].bstrVal), "element");
  // ArrayVariant added one reference and the copied element another: 3 + 1 + 1 = 5.
  EXPECT_EQ(dispatch.references, 5u);

  for (VARIANT* value : {&text, &textCopy, &held, &heldCopy, &array, &arrayCopy}) {
    // The six values are independent, so each is cleared once; a string or array shared by two of
    // them would be freed twice here.
    EXPECT_EQ(VariantClear(value), S_OK);
  }
  EXPECT_EQ(dispatch.references, 1u);
}

TEST(VariantCopy, SharesTheTargetOfAReference) {
  VARIANT_BOOL flag = VARIANT_FALSE;
  VARIANT reference{};
  reference.vt = VT_BYREF | VT_BOOL;
  reference.pboolVal = &flag;
  VARIANT copy{};
  ASSERT_EQ(VariantCopy(&copy, &reference), S_OK);
  EXPECT_EQ(copy.vt, VT_BYREF | VT_BOOL);
  // Copying a reference copies the pointer and not the flag, so both variants see the same
  // variable.
  EXPECT_EQ(copy.pboolVal, &flag);
}

TEST(VariantCopy, ClearsTheDestinationFirst) {
  FakeDispatch dispatch;
  VARIANT destination = DispatchVariant(&dispatch);
  VARIANT source = StringVariant("new");
  ASSERT_EQ(VariantCopy(&destination, &source), S_OK);
  // The reference that the destination held is released before the string takes its place.
  EXPECT_EQ(dispatch.references, 1u);
  EXPECT_EQ(Text(destination.bstrVal), "new");
  VariantClear(&destination);
  VariantClear(&source);
}

TEST(VariantCopy, OntoItselfAndFromUnknownTypesChangesNothing) {
  VARIANT text = StringVariant("same");
  const BSTR before = text.bstrVal;
  // Clearing the destination first would free the source as well, so a copy onto itself has to be
  // recognised before anything is cleared.
  EXPECT_EQ(VariantCopy(&text, &text), S_OK);
  EXPECT_EQ(text.bstrVal, before);

  VARIANT bad{};
  bad.vt = 0x40;
  // The source's type has to be checked before the destination is cleared, or the string would be
  // gone after a refused copy.
  EXPECT_EQ(VariantCopy(&text, &bad), DISP_E_BADVARTYPE);
  EXPECT_EQ(text.bstrVal, before);
  VariantClear(&text);
}

// ---- Variant ---------------------------------------------------------------------------

TEST(Variant, FactoriesGiveTheDocumentedEncodings) {
  VARIANT_BOOL flag = VARIANT_FALSE;
  struct Case {
    Variant value;
    VARTYPE type;
    LONG number;  // the value as read from the member the type names
  };
  // True is -1 both as VT_BOOL and in the VT_I2 that ShortBool makes, so only the type tells them
  // apart. Missing is an ordinary error variant, recognised by its code.
  const Case cases[] = {
      {Variant::Short(-7), VT_I2, -7},
      {Variant::Long(70000), VT_I4, 70000},
      {Variant::Bool(true), VT_BOOL, -1},
      {Variant::Bool(false), VT_BOOL, 0},
      {Variant::Error(E_FAIL), VT_ERROR, E_FAIL},
      {Variant::Missing(), VT_ERROR, DISP_E_PARAMNOTFOUND},
      {Variant::ShortBool(true), VT_I2, -1},
      {Variant::ShortBool(false), VT_I2, 0},
  };
  for (const Case& c : cases) {
    const VARIANT& v = *c.value.Get();
    // Checked first, because NumberIn picks the member to read by the type.
    ASSERT_EQ(v.vt, c.type);
    EXPECT_EQ(NumberIn(v), c.number) << c.type;
  }

  const Variant reference = Variant::BoolRef(&flag);
  EXPECT_EQ(reference.Type(), VT_BYREF | VT_BOOL);
  // The variant stores the address of flag, so flag must outlive it.
  EXPECT_EQ(reference.Get()->pboolVal, &flag);

  const Variant text = Variant::String(std::string_view("x\0y", 3));
  EXPECT_EQ(text.Type(), VT_BSTR);
  EXPECT_EQ(Text(text.Get()->bstrVal), std::string_view("x\0y", 3));
}

TEST(Variant, OwnsItsReference) {
  FakeDispatch dispatch;
  {
    Variant held = Variant::Dispatch(&dispatch);
    EXPECT_EQ(dispatch.references, 2u);
    Variant copy = held;
    EXPECT_EQ(dispatch.references, 3u);
    // A move passes the reference on and leaves copy empty, so the count does not change.
    Variant moved = std::move(copy);
    EXPECT_EQ(dispatch.references, 3u);
    EXPECT_EQ(copy.Type(), VT_EMPTY);
    // Assigning a number releases the reference that moved had taken over.
    moved = Variant::Long(1);
    EXPECT_EQ(dispatch.references, 2u);
    moved = held;
    EXPECT_EQ(dispatch.references, 3u);
    // Put empties the variant before giving out its address, so a new value can be written there
    // without leaking the old one. The two references left are those of the test and moved.
    held.Put();
    EXPECT_EQ(dispatch.references, 2u);
  }
  EXPECT_EQ(dispatch.references, 1u);
}

TEST(Variant, DetachAndAdoptHandOverOwnership) {
  FakeDispatch dispatch;
  Variant held = Variant::Dispatch(&dispatch);
  // The reference now belongs to raw, a plain structure that releases nothing by itself.
  VARIANT raw = held.Detach();
  EXPECT_EQ(held.Type(), VT_EMPTY);
  EXPECT_EQ(dispatch.references, 2u);
  {
    // Adopt takes the reference over without adding one, and the destructor of adopted releases
    // it. After that raw must not be cleared, or the count would drop twice.
    const Variant adopted = Variant::Adopt(raw);
    EXPECT_EQ(dispatch.references, 2u);
  }
  EXPECT_EQ(dispatch.references, 1u);

  VARIANT text = StringVariant("copied");
  // Unlike Adopt, CopyOf duplicates the string, so the test still has to clear text.
  const Variant copy = Variant::CopyOf(text);
  EXPECT_NE(copy.Get()->bstrVal, text.bstrVal);
  VariantClear(&text);
}

}  // namespace
