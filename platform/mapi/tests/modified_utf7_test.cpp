#include "modified_utf7.h"

#include <gtest/gtest.h>

namespace mapi {
namespace {

struct Pair {
  const char* text;
  const char* encoded;
};

class ModifiedUtf7RoundTrip : public testing::TestWithParam<Pair> {};

TEST_P(ModifiedUtf7RoundTrip, EncodesAndDecodes) {
  EXPECT_EQ(EncodeModifiedUtf7(GetParam().text), GetParam().encoded);
  EXPECT_EQ(DecodeModifiedUtf7(GetParam().encoded), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ModifiedUtf7RoundTrip,
    testing::Values(Pair{"Sent", "Sent"}, Pair{"", ""}, Pair{"Entw\xC3\xBC" "rfe", "Entw&APw-rfe"},
                    Pair{"Caf\xC3\xA9", "Caf&AOk-"}, Pair{"Tom & Jerry", "Tom &- Jerry"},
                    Pair{"&", "&-"}, Pair{"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "&ZeVnLIqe-"},
                    Pair{"\xF0\x9F\x98\x80", "&2D3eAA-"},  // outside the BMP: a surrogate pair
                    Pair{"\xC3\xA9t\xC3\xA9", "&AOk-t&AOk-"}, Pair{"~peter/mail", "~peter/mail"}));

TEST(ModifiedUtf7, RejectsMalformedInput) {
  for (const char* bad : {
           "&",           // unterminated
           "&AOk",        // unterminated run
           "&AO k-",      // not base64
           "&AEE-",       // "A" must stand for itself
           "&AOk-&AOk-",  // two runs in a row
           "&2D0-",       // lone high surrogate
           "&3gA-",       // lone low surrogate
           "&AOkA-",      // leftover bits
           "Caf\xC3\xA9", // raw 8-bit
           "tab\there",   // control character
       }) {
    EXPECT_EQ(DecodeModifiedUtf7(bad), std::nullopt) << bad;
  }
}

TEST(ModifiedUtf7, EncodingRejectsInvalidUtf8) {
  for (const char* bad : {"\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xFF"}) {
    EXPECT_EQ(EncodeModifiedUtf7(bad), std::nullopt);
  }
}

}  // namespace
}  // namespace mapi
