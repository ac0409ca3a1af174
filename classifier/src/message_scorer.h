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

  // The tokenizer's sink: takes `token` as a candidate the first time it occurs. Its
  // probability is looked up by the next Rank (or Score), with every other new candidate's.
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

  // The candidates; their probabilities and interests are set from the next Rank on.
  const std::vector<ScoredToken>& candidates() const { return candidates_; }
  std::string_view TokenOf(const ScoredToken& candidate) const {
    return takenTokens_.KeyAt(candidate.firstOccurrence);
  }

 private:
  struct Taken {};

  // Gives each candidate added since the last call its table probability. The table is large
  // and mostly out of the cache by the time a message is scored, so its lookups are made
  // together, a few slots fetched ahead, rather than one between every two tokens.
  void LookUpNewCandidates();

  std::vector<ScoredToken> candidates_;
  const TokenProbabilities& tokenProbabilities_;
  TokenMap<Taken> takenTokens_;        // entry numbers match candidates' first occurrence
  std::vector<std::uint64_t> hashes_;  // of each candidate's token, by first occurrence
  std::size_t lookedUp_ = 0;           // candidates of a first occurrence below this have theirs
};

// Writes one trace line for a combined token; nothing, at no cost, to a failed stream.
void WriteProbabilityTrace(std::ostream& trace, float probability, std::string_view token);

}  // namespace quastor

#endif  // QUASTOR_MESSAGE_SCORER_H
