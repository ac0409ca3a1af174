#include "token_probability.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace quastor {
namespace {

struct ProbabilityCase {
  const char* name;
  TokenEvidence evidence;  // nonspam count, spam count, nonspam messages, spam messages
  float bias;
  std::optional<float> expected;  // exact single-precision result
};

class ProbabilityTable : public ::testing::TestWithParam<ProbabilityCase> {};

TEST_P(ProbabilityTable, MatchesSinglePrecisionSteps) {
  const ProbabilityCase& c = GetParam();
  const std::optional<float> p = ComputeTokenProbability(c.evidence, c.bias);
  ASSERT_EQ(p.has_value(), c.expected.has_value());
  if (p) {
    EXPECT_EQ(*p, *c.expected);
  }
}

// Each expectation spelt out as the float steps it stands for.
const float kTwoThirds = 0.2f / (0.2f + 0.1f);
const float kOneThird = 0.5f / (0.5f + 1.0f);
const float kThreeQuarters = 0.06f / (0.06f + 0.02f);

INSTANTIATE_TEST_SUITE_P(
    Cases, ProbabilityTable,
    ::testing::Values(
        ProbabilityCase{"WeightedRatios", {10, 20, 200, 100}, 2.0f, kTwoThirds},
        ProbabilityCase{"SpamOnlyClampsHigh", {0, 5, 10, 10}, 2.0f, 0.99f},
        ProbabilityCase{"NonspamOnlyClampsLow", {3, 0, 10, 10}, 2.0f, 0.01f},
        ProbabilityCase{"ExactlyFiveQualifies", {2, 1, 10, 10}, 2.0f, 0.1f / (0.1f + 0.4f)},
        ProbabilityCase{"FourNonspamWeighted", {2, 0, 10, 10}, 2.0f, std::nullopt},
        ProbabilityCase{"ThreeOccurrencesWeighFour", {1, 2, 10, 10}, 2.0f, std::nullopt},
        ProbabilityCase{"SmallRatios", {1, 3, 100, 50}, 2.0f, kThreeQuarters},
        ProbabilityCase{"NoNonspamMessages", {0, 5, 0, 10}, 2.0f, kOneThird},
        ProbabilityCase{"NoMessagesAtAll", {1, 5, 0, 0}, 2.0f, 0.5f},
        ProbabilityCase{"ZeroBiasIgnoresNonspam", {4, 5, 10, 10}, 0.0f, 0.99f},
        // g = -2 qualifies with 7 spam occurrences; p = 0.7 / (0.7 - 2) is negative: 0.01.
        ProbabilityCase{"NegativeBiasNegativeQuotient", {1, 7, 1, 10}, -2.0f, 0.01f},
        // rg = -0.5: p = 0.5 / 0 is infinite and becomes 0.99.
        ProbabilityCase{"NegativeBiasInfiniteQuotient", {1, 7, 4, 14}, -2.0f, 0.99f}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(ComputeTokenProbability, RatioNotANumberCountsAsOne) {
  // A bias that is not a number makes the weighted sum and the nonspam ratio not numbers:
  // the sum is not below 5, so the token qualifies, and the ratio counts as 1.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(ComputeTokenProbability({0, 5, 10, 10}, nan), kOneThird);
}

}  // namespace
}  // namespace quastor
