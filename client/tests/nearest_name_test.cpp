#include "nearest_name.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

TEST(NearestNameTest, FindsTheNameAMistypedWordMeantAndNoneForAStrangeWord) {
  const std::vector<std::string> commands = {"scan", "train", "watch", "stats", "explain"};
  const struct {
    const char* word;
    std::optional<std::string> nearest;
  } cases[] = {
      {"scna", "scan"},   // two letters swapped: one edit
      {"SCAN", "scan"},   // letter case is no difference
      {"tran", "train"},  // one left out
      {"stat", "stats"},    {"explian", "explain"}, {"wtch", "watch"}, {"frobnicate", std::nullopt},
      {"xy", std::nullopt},  // as many edits as letters: it shares nothing
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NearestName(c.word, commands), c.nearest) << c.word;
  }
  EXPECT_EQ(EditDistance("scna", "scan"), 1u);
  EXPECT_EQ(EditDistance("", "scan"), 4u);
  EXPECT_EQ(EditDistance("kitten", "sitting"), 3u);
}

}  // namespace
