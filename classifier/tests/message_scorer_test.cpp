/*
 * Runs text through TokenizeMessage into a MessageScorer and checks the resulting score and the
 * trace of combined tokens. The scorer looks tokens up in a probability table, keeps the ones
 * furthest from 0.5 up to a maximum, and combines them as P / (P + Q), where P is the product of
 * the probabilities p and Q that of 1 - p. Tokenizing has to come before scoring, since it is what
 * feeds the scorer. Many expectations compare floats exactly, so the order and precision of the
 * arithmetic matter.
 */
#include "message_scorer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tokenize_message.h"

namespace quastor {
namespace {

// Scores `text` against a table built from `entries`, keeping the trace.
struct Scoring {
  float score;
  std::string trace;
};

// Builds a new table and scorer for each call, so no case can influence another. If entries
// repeats a token, its last probability wins.
Scoring Score(const std::string& text, const std::vector<std::pair<std::string, float>>& entries,
              std::uint32_t combinationMax = 15) {
  TokenProbabilities table;
  for (const auto& [token, p] : entries) table[token] = p;
  MessageScorer scorer(table);
  std::istringstream in(text);
  TokenizeMessage(in, scorer);
  std::ostringstream trace;
  const float score = scorer.Score(combinationMax, trace);
  return {score, trace.str()};
}

// "t0 t1 ... t(n-1) " with each token at probability p.
std::string Words(int n, const std::string& prefix = "t") {
  std::string text;
  // The space after the last word is needed: a word that ends with the text, without a delimiter,
  // is not counted as a token.
  for (int i = 0; i < n; ++i) text += prefix + std::to_string(i) + " ";
  return text;
}
std::vector<std::pair<std::string, float>> Entries(int n, float p,
                                                   const std::string& prefix = "t") {
  std::vector<std::pair<std::string, float>> entries;
  for (int i = 0; i < n; ++i) entries.emplace_back(prefix + std::to_string(i), p);
  return entries;
}

TEST(MessageScorer, NoTokenIsNoEvidence) {
  // The second text holds a word but no delimiter after it, so it yields no token either.
  for (const char* text : {"", "lastword"}) {
    const Scoring s = Score(text, {});
    EXPECT_EQ(s.score, 0.5f) << text;
    EXPECT_EQ(s.trace, "") << text;
  }
}

TEST(MessageScorer, UnknownTokensTakePointFour) {
  EXPECT_EQ(Score("one ", {}).score, 0.4f);
  EXPECT_EQ(Score("free free free ", {}).score, 0.4f);  // a token counts once
  // 0.4 * 0.4 = 0.16 against 0.6 * 0.6 = 0.36, and 0.16 / 0.52 = 0.3077.
  EXPECT_FLOAT_EQ(Score("one two ", {}).score, 0.3076923f);
  // Only 15 tokens are combined, however many the message has.
  EXPECT_NEAR(Score(Words(15), {}).score, 0.0022785f, 1e-7f);
  EXPECT_EQ(Score(Words(100), {}).score, Score(Words(15), {}).score);
}

TEST(MessageScorer, ProductRuleInSinglePrecision) {
  // Three tokens at 0.99 and one at 0.01 give 0.00970299 against 0.00000099, hence 0.999898.
  EXPECT_FLOAT_EQ(Score("a b c d ", {{"a", 0.99f}, {"b", 0.99f}, {"c", 0.99f}, {"d", 0.01f}}).score,
                  0.999898f);
  // The complement product is about 1e-30, far too small to change a float near 0.86, so the
  // quotient is exactly 1.
  EXPECT_EQ(Score(Words(15), Entries(15, 0.99f)).score, 1.0f);
  // The unknown word pulls the score down: 0.36 / (0.36 + 0.06) = 0.857.
  EXPECT_FLOAT_EQ(Score("hot unknown ", {{"hot", 0.9f}}).score, 0.8571428f);
  EXPECT_FLOAT_EQ(Score("hi lo ", {{"hi", 0.99f}, {"lo", 0.01f}}).score, 0.5f);
}

TEST(MessageScorer, BothProductsUnderflowingGiveNotANumber) {
  // Each product holds 23 factors near 0.99 and 23 near 0.01, about 1e-46, which is below the
  // smallest float. Both become 0, and 0 / 0 is not a number. The maximum of 46 is needed, as 15
  // factors would not underflow.
  auto entries = Entries(23, 0.99f, "s");
  for (auto& e : Entries(23, 0.01f, "n")) entries.push_back(e);
  EXPECT_TRUE(std::isnan(Score(Words(23, "s") + Words(23, "n"), entries, 46).score));
}

TEST(MessageScorer, CombinationMaxLimitsAndTraces) {
  // With room for one token, low wins: it lies 0.2 from the neutral 0.5, mid only 0.1.
  const Scoring s = Score("low mid ", {{"low", 0.3f}, {"mid", 0.6f}}, 1);
  EXPECT_EQ(s.score, 0.3f);
  EXPECT_EQ(s.trace, "prob: 0.3 : low\n");
  EXPECT_EQ(Score("low mid ", {{"low", 0.3f}}, 0).score, 0.5f);
}

TEST(MessageScorer, TiesKeepFirstOccurrence) {
  // 0.99 and 0.01 are equally interesting in single precision.
  EXPECT_EQ(Score("lo hi ", {{"hi", 0.99f}, {"lo", 0.01f}}, 1).trace, "prob: 0.01 : lo\n");
  // The table entries are the same as above; only the order in the text has changed, so that order
  // decides the tie.
  EXPECT_EQ(Score("hi lo ", {{"hi", 0.99f}, {"lo", 0.01f}}, 1).trace, "prob: 0.99 : hi\n");
}

TEST(MessageScorer, TraceListsMostInterestingFirst) {
  // The distances from 0.5 are 0.49 for c, 0.167 for b and 0.1 for a, which is not in the table
  // and takes 0.4. The second a adds no line.
  const Scoring s = Score("a b c a ", {{"b", 2.0f / 3.0f}, {"c", 0.99f}});
  EXPECT_EQ(s.trace,
            "prob: 0.99 : c\n"
            "prob: 0.666667 : b\n"
            "prob: 0.4 : a\n");
}

TEST(MessageScorer, FailedStreamScoresHalf) {
  TokenProbabilities table;
  MessageScorer scorer(table);
  std::istringstream in("spam spam ");
  // A stream that has already failed yields no token, so the score is the neutral 0.5 and not the
  // 0.4 of an unknown word.
  in.setstate(std::ios::failbit);
  TokenizeMessage(in, scorer);
  std::ostringstream trace;
  EXPECT_EQ(scorer.Score(15, trace), 0.5f);
}

}  // namespace
}  // namespace quastor
