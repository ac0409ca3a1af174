// MessageScorer: scores one message from the table of token probabilities.
//
// Each distinct token of the message is a candidate with its table probability (0.4 when the
// table has none). The candidates farthest from 0.5 are combined by the product rule
// P / (P + Q), with P the product of their probabilities and Q that of their complements,
// every step rounded to single precision.
#ifndef QUASTOR_MESSAGE_SCORER_H
#define QUASTOR_MESSAGE_SCORER_H

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string_view>
#include <vector>

#include "token_map.h"

namespace quastor {

using TokenProbabilities = TokenMap<float>;

// The probability of a token the table does not know.
inline constexpr float kUnknownTokenProbability = 0.4f;

struct ScoredToken {
  std::size_t firstOccurrence;  // the candidate's number in order of first occurrence
  float probability;
  float interest;  // |0.5 - probability|, in single precision
};

class MessageScorer {
 public:
  // The scorer reads `tokenProbabilities`, which must outlive it and stay unchanged while a
  // message is scored: from the scorer's making or its Clear to the message's Score.
  explicit MessageScorer(const TokenProbabilities& tokenProbabilities);

  // Forgets every candidate, as a scorer just made would have none, keeping the memory for
  // the next message.
  void Clear();

  // The tokenizer's sink: takes `token` as a candidate the first time it occurs.
  void AddToken(std::string_view token);

  // Combines the at most `combinationMax` most interesting candidates, most interesting first
  // (ties in order of first occurrence), writing one line "prob: <p> : <token>" per candidate
  // to `trace`, flushed at once. No candidate gives 0.5; products that both reach zero give a
  // quotient that is not a number, returned as it is.
  float Score(std::uint32_t combinationMax, std::ostream& trace);

  // Score in two steps, for callers that combine several counts of one message's candidates:
  // Rank puts the `count` most interesting candidates first, in the order Score combines
  // them; Combine then takes the product rule over the first `count` of them (no more than
  // Rank ranked), writing trace lines only when `trace` is not null.
  std::size_t Rank(std::uint32_t combinationMax);
  float Combine(std::size_t count, std::ostream* trace) const;

  const std::vector<ScoredToken>& candidates() const { return candidates_; }
  std::string_view TokenOf(const ScoredToken& candidate) const {
    return takenTokens_.KeyAt(candidate.firstOccurrence);
  }

 private:
  struct Taken {};

  std::vector<ScoredToken> candidates_;
  const TokenProbabilities& tokenProbabilities_;
  TokenMap<Taken> takenTokens_;  // entry numbers match candidates' first occurrence
};

// Writes one trace line for a combined token; nothing, at no cost, to a failed stream.
void WriteProbabilityTrace(std::ostream& trace, float probability, std::string_view token);

}  // namespace quastor

#endif  // QUASTOR_MESSAGE_SCORER_H
