/*
 * Checks VariantChangeType on simple values, through references, and with one variant as both
 * source and destination. Simple conversions sit in a table that pairs a source and a target type
 * with the expected HRESULT and the text that Describe gives for the result. The tests rely on two
 * rules: a failed conversion leaves the destination as it was, and a successful one gives a value
 * that owns its contents.
 */
#include "platform/variant_conversion.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/dispatch.h"

namespace {

// A readable form of a value, to compare results: "I4 -42", "BSTR [True]", ...
std::string Describe(const VARIANT& value) {
  switch (value.vt) {
    case VT_EMPTY:
      return "EMPTY";
    case VT_I2:
      return "I2 " + std::to_string(value.iVal);
    case VT_I4:
      return "I4 " + std::to_string(value.lVal);
    case VT_BOOL:
      return "BOOL " + std::to_string(value.boolVal);
    case VT_BSTR:
      // A null BSTR stands for an empty string and prints as []. The length comes from the BSTR
      // itself, so embedded nulls are kept.
      return "BSTR [" +
             std::string(value.bstrVal == nullptr ? "" : value.bstrVal,
                         SysStringLen(value.bstrVal)) +
             "]";
    default:
      return "type " + std::to_string(value.vt);
  }
}

TEST(VariantChangeType, ConvertsBetweenTheSimpleTypes) {
  struct Case {
    Variant source;
    VARTYPE type;
    USHORT flags;
    HRESULT result;
    std::string converted;  // when the conversion succeeds
  };
  // True is stored as -1, so it converts to -1 and to the text "-1"; VARIANT_ALPHABOOL asks for a
  // word instead. A nonzero number such as 2 becomes true. VT_I2 ends at 32767, so 70000 and
  // "32768" overflow. Text may have spaces around the number and one sign, but all of it must be
  // used: "12x", "+-3" and an embedded null are mismatches, while a well-formed number that is too
  // long is an overflow. An empty variant converts to 0, but an empty string does not.
  const Case cases[] = {
      {Variant::Long(-5), VT_I2, 0, S_OK, "I2 -5"},
      {Variant::Long(70000), VT_I2, 0, DISP_E_OVERFLOW, ""},
      {Variant::Short(-1), VT_BOOL, 0, S_OK, "BOOL -1"},
      {Variant::Long(2), VT_BOOL, 0, S_OK, "BOOL -1"},
      {Variant::Long(0), VT_BOOL, 0, S_OK, "BOOL 0"},
      {Variant::Bool(true), VT_I4, 0, S_OK, "I4 -1"},
      {Variant::Bool(true), VT_BSTR, 0, S_OK, "BSTR [-1]"},
      {Variant::Bool(false), VT_BSTR, VARIANT_ALPHABOOL, S_OK, "BSTR [False]"},
      {Variant::Long(-42), VT_BSTR, 0, S_OK, "BSTR [-42]"},
      {Variant::String(" 17 "), VT_I4, 0, S_OK, "I4 17"},
      {Variant::String("+3"), VT_I2, 0, S_OK, "I2 3"},
      {Variant::String("-32768"), VT_I2, 0, S_OK, "I2 -32768"},
      {Variant::String("32768"), VT_I2, 0, DISP_E_OVERFLOW, ""},
      {Variant::String("99999999999999999999"), VT_I4, 0, DISP_E_OVERFLOW, ""},
      {Variant::String("+-3"), VT_I4, 0, DISP_E_TYPEMISMATCH, ""},
      {Variant::String("12x"), VT_I4, 0, DISP_E_TYPEMISMATCH, ""},
      {Variant::String(std::string_view("1\0"
                                        "2",
                                        3)),
       VT_I4, 0, DISP_E_TYPEMISMATCH, ""},
      {Variant::String(""), VT_I4, 0, DISP_E_TYPEMISMATCH, ""},
      {Variant::String("True"), VT_I4, 0, DISP_E_TYPEMISMATCH, ""},
      {Variant::String(" tRUE"), VT_BOOL, 0, S_OK, "BOOL -1"},
      {Variant::String("false"), VT_BOOL, 0, S_OK, "BOOL 0"},
      {Variant::String("0"), VT_BOOL, 0, S_OK, "BOOL 0"},
      {Variant::String("yes"), VT_BOOL, 0, DISP_E_TYPEMISMATCH, ""},
      {Variant::String("same"), VT_BSTR, 0, S_OK, "BSTR [same]"},
      {Variant(), VT_I4, 0, S_OK, "I4 0"},
      {Variant(), VT_BSTR, 0, S_OK, "BSTR []"},
      {Variant::Missing(), VT_I4, 0, DISP_E_TYPEMISMATCH, ""},
      {Variant::Long(1), VT_DISPATCH, 0, DISP_E_TYPEMISMATCH, ""},
  };
  for (const Case& c : cases) {
    // Goes into the failure message, because the loop reports the same source position for every
    // case.
    const std::string label = Describe(*c.source.Get()) + " to type " + std::to_string(c.type);
    Variant converted;
    EXPECT_EQ(VariantChangeType(converted.Get(), c.source.Get(), c.flags, c.type), c.result)
        << label;
    // The destination starts empty, so after a failure it must still be empty.
    EXPECT_EQ(Describe(*converted.Get()), SUCCEEDED(c.result) ? c.converted : "EMPTY") << label;
  }
}

TEST(VariantChangeType, ReadsThroughReferences) {
  SHORT number = 12;
  VARIANT reference{};
  reference.vt = VT_BYREF | VT_I2;
  // The variant points at number instead of holding it; the conversion reads the 12 through the
  // pointer and then formats it.
  reference.piVal = &number;
  Variant converted;
  ASSERT_EQ(VariantChangeType(converted.Get(), &reference, 0, VT_BSTR), S_OK);
  EXPECT_EQ(Describe(*converted.Get()), "BSTR [12]");

  Variant text = Variant::String("5");
  VARIANT toVariant{};
  toVariant.vt = VT_BYREF | VT_VARIANT;
  // This takes two steps: the reference leads to another variant, whose string "5" is then parsed.
  toVariant.pvarVal = text.Get();
  ASSERT_EQ(VariantChangeType(converted.Get(), &toVariant, 0, VT_I4), S_OK);
  EXPECT_EQ(Describe(*converted.Get()), "I4 5");

  // The same type by reference gives a copy that owns its own value.
  BSTR owned = SysAllocString("mine");
  VARIANT toString{};
  toString.vt = VT_BYREF | VT_BSTR;
  toString.pbstrVal = &owned;
  ASSERT_EQ(VariantChangeType(converted.Get(), &toString, 0, VT_BSTR), S_OK);
  EXPECT_NE(converted.Get()->bstrVal, owned);
  // Freeing the original before the result is read shows that the result does not depend on it.
  SysFreeString(owned);
  EXPECT_EQ(Describe(*converted.Get()), "BSTR [mine]");

  VARIANT dangling{};
  // No target is set, so the pointer is null and the conversion has to refuse it instead of
  // reading through it.
  dangling.vt = VT_BYREF | VT_I4;
  EXPECT_EQ(VariantChangeType(converted.Get(), &dangling, 0, VT_I4), DISP_E_TYPEMISMATCH);
}

TEST(VariantChangeType, ConvertsInPlaceAndKeepsTheDestinationOnFailure) {
  Variant value = Variant::String("7");
  // Source and destination are the same variant, so the string has to be parsed before it is freed
  // to make room for the number.
  ASSERT_EQ(VariantChangeType(value.Get(), value.Get(), 0, VT_I4), S_OK);
  EXPECT_EQ(Describe(*value.Get()), "I4 7");

  Variant destination = Variant::String("kept");
  const Variant bad = Variant::String("seven");
  // The destination may be cleared only once the conversion has succeeded, otherwise the old
  // string would be lost here.
  EXPECT_EQ(VariantChangeType(destination.Get(), bad.Get(), 0, VT_I4), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(Describe(*destination.Get()), "BSTR [kept]");
}

}  // namespace
