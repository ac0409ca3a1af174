#include "cross_validation.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "quastor.h"

namespace {

TEST(CrossValidationTest, FoldsCoverEveryMessageOnceInNearlyEqualParts) {
  for (std::size_t count : {0u, 1u, 5u, 12u, 101u}) {
    for (unsigned folds : {1u, 2u, 5u, 7u}) {
      const std::vector<unsigned> fold = AssignFolds(count, folds, 42);
      ASSERT_EQ(fold.size(), count);  // one fold per message: each message in exactly one
      std::vector<std::size_t> sizes(folds, 0);
      for (const unsigned f : fold) {
        ASSERT_LT(f, folds);
        ++sizes[f];
      }
      for (const std::size_t size : sizes) {
        EXPECT_LE(size, count / folds + 1) << count << " in " << folds;
        EXPECT_GE(size, count / folds) << count << " in " << folds;
      }
      EXPECT_EQ(AssignFolds(count, folds, 42), fold);  // the seed fixes the split
    }
  }
  EXPECT_NE(AssignFolds(101, 5, 1), AssignFolds(101, 5, 2));
  // Not simply in turn: a shuffle.
  std::vector<unsigned> inTurn(101);
  for (std::size_t i = 0; i < inTurn.size(); ++i) inTurn[i] = static_cast<unsigned>(i % 5);
  EXPECT_NE(AssignFolds(101, 5, 1), inTurn);
}

// Small messages whose tokens overlap, so that which messages a fold trains on matters.
std::vector<std::string> Messages(const std::string& kind, int count) {
  std::vector<std::string> texts;
  for (int i = 0; i < count; ++i) {
    std::string text = kind + " " + kind + std::to_string(i % 3) + " shared common";
    for (int j = 0; j <= i % 4; ++j) text += " w" + std::to_string((i + j) % 5);
    if (i % 4 == 0) text += " cheap";
    texts.push_back(text + " unique" + kind + std::to_string(i) + "\n");
  }
  return texts;
}

TEST(CrossValidationTest, ScoresAndCountsMatchADirectComputation) {
  const std::vector<std::string> spam = Messages("buy", 11);
  std::vector<std::string> nonSpam = Messages("meet", 14);
  nonSpam[3] += " buy buy0 buy1 cheap cheap\n";  // a nonspam message that looks like spam
  const unsigned folds = 3;
  const std::uint32_t seed = 7;
  const ValidationGrid grid{{1.0f, 2.0f}, {1, 3, 15}};
  std::size_t calls = 0;
  const std::optional<CrossValidatedScores> scores =
      CrossValidate(spam, nonSpam, folds, seed, grid, [&](const ValidationProgress& p) {
        ++calls;
        EXPECT_LT(p.fold, folds);
        EXPECT_LE(p.scored, p.total);
        return true;
      });
  ASSERT_TRUE(scores);
  EXPECT_EQ(calls, folds + (spam.size() + nonSpam.size()) * grid.biases.size());

  // Every message, scored by a filter trained through the class alone on the messages of the
  // other folds, in the training run's order (nonspam, then spam).
  const std::vector<unsigned> spamFold = AssignFolds(spam.size(), folds, seed);
  const std::vector<unsigned> nonSpamFold = AssignFolds(nonSpam.size(), folds, seed + 1);
  std::ostringstream trace;
  std::streambuf* const old = std::cout.rdbuf(trace.rdbuf());
  const auto direct = [&](const std::string& text, unsigned fold, float bias,
                          std::uint32_t maximum) {
    Quastor filter;
    filter.SetNonSpamBiasFactor(bias);
    filter.SetCombinationMax(maximum);
    filter.StartTraining();
    for (std::size_t i = 0; i < nonSpam.size(); ++i) {
      std::istringstream m(nonSpam[i]);
      if (nonSpamFold[i] != fold) filter.AddNonSpam(m);
    }
    for (std::size_t i = 0; i < spam.size(); ++i) {
      std::istringstream m(spam[i]);
      if (spamFold[i] != fold) filter.AddSpam(m);
    }
    filter.EndTraining();
    std::istringstream m(text);
    return filter.ProcessMail(m);
  };
  const std::vector<float> thresholds = {0.5f, 0.9f, 0.99f};
  const std::vector<SettingErrors> table = TabulateErrors(*scores, grid, thresholds);
  ASSERT_EQ(table.size(), grid.biases.size() * grid.combinationMaxima.size() * thresholds.size());
  std::size_t row = 0;
  bool someFlagged = false;
  bool someMissed = false;
  for (std::size_t b = 0; b < grid.biases.size(); ++b) {
    for (std::size_t c = 0; c < grid.combinationMaxima.size(); ++c) {
      const float bias = grid.biases[b];
      const std::uint32_t maximum = grid.combinationMaxima[c];
      std::vector<float> spamScores;
      std::vector<float> nonSpamScores;
      for (std::size_t i = 0; i < spam.size(); ++i) {
        spamScores.push_back(direct(spam[i], spamFold[i], bias, maximum));
        EXPECT_EQ(scores->spam[b][c][i], spamScores.back()) << "spam " << i;
      }
      for (std::size_t i = 0; i < nonSpam.size(); ++i) {
        nonSpamScores.push_back(direct(nonSpam[i], nonSpamFold[i], bias, maximum));
        EXPECT_EQ(scores->nonSpam[b][c][i], nonSpamScores.back()) << "nonspam " << i;
      }
      for (const float threshold : thresholds) {
        const SettingErrors& e = table[row++];
        EXPECT_EQ(e.bias, bias);
        EXPECT_EQ(e.combinationMax, maximum);
        EXPECT_EQ(e.threshold, threshold);
        std::size_t flagged = 0;
        std::size_t missed = 0;
        for (const float s : nonSpamScores) flagged += s > threshold ? 1 : 0;
        for (const float s : spamScores) missed += s > threshold ? 0 : 1;
        EXPECT_EQ(e.nonSpamFlagged, flagged);
        EXPECT_EQ(e.spamMissed, missed);
        EXPECT_EQ(e.nonSpam, nonSpam.size());
        EXPECT_EQ(e.spam, spam.size());
        someFlagged = someFlagged || flagged > 0;
        someMissed = someMissed || missed > 0;
      }
    }
  }
  std::cout.rdbuf(old);
  // The fixture exercises both kinds of error.
  EXPECT_TRUE(someFlagged);
  EXPECT_TRUE(someMissed);
}

TEST(CrossValidationTest, CancellingGivesNothing) {
  const std::vector<std::string> texts = Messages("x", 6);
  std::size_t calls = 0;
  EXPECT_FALSE(CrossValidate(texts, texts, 2, 1, {{2.0f}, {15}},
                             [&](const ValidationProgress&) { return ++calls < 4; }));
  EXPECT_EQ(calls, 4u);
}

TEST(CrossValidationTest, SuggestsTheLeastMissedSpamWithinTheLimit) {
  // threshold, bias, maximum, nonspam flagged, nonspam, spam missed, spam
  const std::vector<SettingErrors> table = {
      {0.5f, 2.0f, 15, 3, 1000, 10, 500},  // misses least, but over the limit of 1
      {0.9f, 2.0f, 15, 1, 1000, 40, 500},  {0.8f, 1.0f, 15, 1, 1000, 30, 500},
      {0.9f, 1.0f, 15, 0, 1000, 30, 500},   // as few missed, fewer flagged: better
      {0.95f, 1.0f, 15, 0, 1000, 30, 500},  // the same errors at a higher threshold: best
      {0.95f, 1.0f, 20, 0, 1000, 30, 500},  // the same, but farther from the current maximum
  };
  const SettingErrors current{0.9f, 2.0f, 15, 0, 0, 0, 0};
  const std::optional<SettingErrors> best = SuggestSetting(table, 0.001, current);
  ASSERT_TRUE(best);
  EXPECT_EQ(best->threshold, 0.95f);
  EXPECT_EQ(best->bias, 1.0f);
  EXPECT_EQ(best->combinationMax, 15u);
  // A limit of 0.3% lets the first in.
  EXPECT_EQ(SuggestSetting(table, 0.003, current)->spamMissed, 10u);
  // Nothing within a limit that no setting meets.
  EXPECT_FALSE(SuggestSetting({table[0]}, 0.001, current));
}

}  // namespace
