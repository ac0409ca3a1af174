/*
 * Checks that BSTR functions work with a stored byte length, keep a terminator after the text, and
 * treat a null string differently from an allocated one of length zero.
 */
#include "platform/bstr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string_view>

namespace {

std::string_view Bytes(BSTR text) { return {text, SysStringLen(text)}; }

TEST(Bstr, KeepsEmbeddedNulsAndEndsWithOne) {
  const char data[] = "a\0b\0c";
  BSTR text = SysAllocStringLen(data, 5);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(SysStringLen(text), 5u);
  EXPECT_EQ(SysStringByteLen(text), 5u);
  EXPECT_EQ(Bytes(text), std::string_view(data, 5));
  // Index 5 is one past the counted bytes, where the terminator sits outside the reported length.
  EXPECT_EQ(text[5], '\0');
  SysFreeString(text);
}

TEST(Bstr, CopiesCStringUpToItsNul) {
  const char data[] = "ab\0cd";
  BSTR text = SysAllocString(data);
  EXPECT_EQ(Bytes(text), "ab");
  SysFreeString(text);
}

TEST(Bstr, CountsBytesOfUtf8) {
  BSTR text = SysAllocString("gr\u00FC\u00DFe");  // five characters, seven bytes
  // The two non-ASCII letters take two bytes each: 1 + 1 + 2 + 2 + 1.
  EXPECT_EQ(SysStringLen(text), 7u);
  EXPECT_STREQ(text, "gr\u00FC\u00DFe");
  SysFreeString(text);
}

TEST(Bstr, EmptyAndNullStrings) {
  BSTR empty = SysAllocString("");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(SysStringLen(empty), 0u);
  EXPECT_STREQ(empty, "");
  SysFreeString(empty);

  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  SysFreeString(nullptr);

  // With no source text, the requested length is still allocated and filled with zeros.
  BSTR zeroed = SysAllocStringLen(nullptr, 3);
  ASSERT_NE(zeroed, nullptr);
  EXPECT_EQ(Bytes(zeroed), std::string_view("\0\0\0", 3));
  EXPECT_EQ(zeroed[3], '\0');
  SysFreeString(zeroed);
}

}  // namespace
