#include "token_probability.h"

namespace quastor {

namespace {

constexpr float kMinimumWeightedCount = 5.0f;
constexpr float kHighest = 0.99f;
constexpr float kLowest = 0.01f;

// Written as "not below" so that a ratio that is not a number also counts as 1.
float AtMostOne(float ratio) { return ratio < 1.0f ? ratio : 1.0f; }

}  // namespace

std::optional<float> ComputeTokenProbability(const TokenEvidence& evidence,
                                             float nonSpamBiasFactor) {
  const float good = nonSpamBiasFactor * static_cast<float>(evidence.nonspamCount);
  const float bad = static_cast<float>(evidence.spamCount);
  const float weighted = bad + good;
  if (weighted < kMinimumWeightedCount) return std::nullopt;

  const float badRatio = AtMostOne(bad / static_cast<float>(evidence.spamMessages));
  const float goodRatio = AtMostOne(good / static_cast<float>(evidence.nonspamMessages));
  const float sum = badRatio + goodRatio;
  float p = badRatio / sum;
  if (!(p < kHighest)) p = kHighest;  // also infinite and not-a-number quotients
  if (!(kLowest < p)) p = kLowest;
  return p;
}

}  // namespace quastor
