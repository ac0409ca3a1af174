#include "token_map.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace quastor {
namespace {

TEST(TokenMap, InsertsOnceAndFindsAfterGrowth) {
  TokenMap<int> map;
  for (int i = 0; i < 5000; ++i) map["token" + std::to_string(i)] += i;
  // The second pass must find each token again and not insert it, so the size stays 5000 and each
  // value becomes i + 1.
  for (int i = 0; i < 5000; ++i) ++map["token" + std::to_string(i)];
  ASSERT_EQ(map.size(), 5000u);
  for (int i = 0; i < 5000; i += 499) {
    const std::size_t entry = map.Find("token" + std::to_string(i));
    ASSERT_NE(entry, TokenMap<int>::kNotFound);
    EXPECT_EQ(map.KeyAt(entry), "token" + std::to_string(i));
    EXPECT_EQ(map.ValueAt(entry), i + 1);
  }
  EXPECT_EQ(map.Find("token5000"), TokenMap<int>::kNotFound);
  EXPECT_EQ(map.Find(""), TokenMap<int>::kNotFound);
}

TEST(TokenMap, SortedIsByteWiseOrder) {
  TokenMap<int> map;
  for (const char* token : {"free", "WIN", "hello", "fre", "\xE9t\xE9", "Free", "1"}) map[token];
  std::vector<std::string> sorted;
  for (std::size_t i : map.Sorted()) sorted.emplace_back(map.KeyAt(i));
  // Capitals before small letters, a prefix before what it begins, bytes above 127 last.
  EXPECT_THAT(sorted,
              ::testing::ElementsAre("1", "Free", "WIN", "fre", "free", "hello", "\xE9t\xE9"));
}

// Tokens that share their first eight bytes, hold zero bytes or end early still sort as their
// bytes do.
TEST(TokenMap, SortedMatchesAPlainSortOfTheBytes) {
  // The fixed seed gives the same tokens in each run, so a failure can be repeated.
  std::mt19937 random(7);
  // The length is passed because the literal starts with a zero byte, where a plain C string would
  // end.
  const std::string alphabet("\0\x01a\x7F\x80\xFF", 6);
  TokenMap<int> map;
  std::vector<std::string> tokens;
  for (int i = 0; i < 3000; ++i) {
    // Lengths run from 0 to 12, on both sides of eight bytes.
    std::string token(random() % 13, 'a');
    for (char& c : token) c = alphabet[random() % alphabet.size()];
    // Random tokens repeat, above all the short ones, so only first insertions go into the
    // reference list.
    if (map.Insert(token).inserted) tokens.push_back(token);
  }
  std::vector<std::string> sorted;
  for (std::size_t i : map.Sorted()) sorted.emplace_back(map.KeyAt(i));
  // std::string compares its chars as unsigned bytes, so 0x80 sorts after 0x7F even where char is
  // signed.
  std::sort(tokens.begin(), tokens.end());
  EXPECT_EQ(sorted, tokens);
}

TEST(TokenMap, ClearEmptiesAndStaysUsable) {
  TokenMap<int> map;
  map["a"] = 1;
  map.clear();
  EXPECT_TRUE(map.empty());
  EXPECT_EQ(map.Find("a"), TokenMap<int>::kNotFound);
  map["a"] = 2;
  EXPECT_EQ(map.ValueAt(map.Find("a")), 2);
}

// Emptied with its memory kept, small or grown past what is kept, the map knows nothing of
// what it held and numbers new entries from 0 again.
TEST(TokenMap, ClearKeepingRoomEmptiesWhateverItsSize) {
  for (const int count : {3, 20000}) {
    TokenMap<int> map;
    for (int i = 0; i < count; ++i) map["old" + std::to_string(i)] = i;
    map.ClearKeepingRoom();
    EXPECT_TRUE(map.empty()) << count;
    for (int i = 0; i < count; i += 997) {
      EXPECT_EQ(map.Find("old" + std::to_string(i)), TokenMap<int>::kNotFound) << count;
    }
    EXPECT_EQ(map.Insert("new").index, 0u) << count;
    EXPECT_TRUE(map.Insert("old0").inserted) << count;
    EXPECT_EQ(map.KeyAt(0), "new") << count;
  }
}

}  // namespace
}  // namespace quastor
