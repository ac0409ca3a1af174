// ComputeTokenProbability: the spam probability of one token from its counts.
#ifndef QUASTOR_TOKEN_PROBABILITY_H
#define QUASTOR_TOKEN_PROBABILITY_H

#include <cstdint>
#include <optional>

namespace quastor {

struct TokenEvidence {
  std::uint32_t nonspamCount;     // occurrences in nonspam messages
  std::uint32_t spamCount;        // occurrences in spam messages
  std::uint32_t nonspamMessages;  // messages in the nonspam corpus
  std::uint32_t spamMessages;     // messages in the spam corpus
};

// The token's probability, clamped to [0.01, 0.99], or nothing when the token has fewer than
// 5 weighted occurrences (nonspam occurrences weighted by `nonSpamBiasFactor`). Every step is
// rounded to single precision. A per-message ratio that is not below 1 (including one over
// zero messages) counts as 1; a quotient that is infinite or not a number becomes 0.99.
std::optional<float> ComputeTokenProbability(const TokenEvidence& evidence,
                                             float nonSpamBiasFactor);

}  // namespace quastor

#endif  // QUASTOR_TOKEN_PROBABILITY_H
