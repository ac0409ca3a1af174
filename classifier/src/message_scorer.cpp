/*
 * Turns the distinct tokens of one message into a single probability. AddToken only records a
 * token and its hash; Rank looks up whatever is new and moves the strongest candidates to the
 * front, and Combine multiplies over that front. Ranking reorders the candidates but not the
 * hashes or the token map, so firstOccurrence is what ties the three together.
 */
#include "message_scorer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace quastor {

MessageScorer::MessageScorer(const TokenProbabilities& tokenProbabilities)
    : tokenProbabilities_(tokenProbabilities) {}

void MessageScorer::Clear() {
  candidates_.clear();
  hashes_.clear();
  lookedUp_ = 0;
  takenTokens_.ClearKeepingRoom();
}

void MessageScorer::AddToken(std::string_view token) {
  const std::uint64_t hash = HashToken(token);
  if (!takenTokens_.Insert(token, hash).inserted) return;  // each token counts once
  // The list's size before the push equals the entry number the map has just given the token,
  // since both grow by one per new token.
  candidates_.push_back(ScoredToken{candidates_.size(), kUnknownTokenProbability, 0.0f});
  hashes_.push_back(hash);
}

void MessageScorer::LookUpNewCandidates() {
  constexpr std::size_t kAhead = 8;  // lookups under way at once
  const std::size_t n = candidates_.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (i + kAhead < n)
      tokenProbabilities_.Prefetch(hashes_[candidates_[i + kAhead].firstOccurrence]);
    ScoredToken& candidate = candidates_[i];
    // An earlier Rank may have moved old candidates anywhere in the list, so new ones are told by
    // their number, not their position.
    if (candidate.firstOccurrence < lookedUp_) continue;
    const std::size_t entry =
        tokenProbabilities_.Find(TokenOf(candidate), hashes_[candidate.firstOccurrence]);
    const float p = entry == TokenProbabilities::kNotFound ? kUnknownTokenProbability
                                                           : tokenProbabilities_.ValueAt(entry);
    candidate.probability = p;
    // Distance from 0.5 counts alike on both sides: 0.9 and 0.1 each give about 0.4, while an
    // unknown token at 0.4 gives only about 0.1.
    candidate.interest = std::fabs(0.5f - p);
  }
  lookedUp_ = n;
}

float MessageScorer::Score(std::uint32_t combinationMax, std::ostream& trace) {
  return Combine(Rank(combinationMax), &trace);
}

std::size_t MessageScorer::Rank(std::uint32_t combinationMax) {
  if (lookedUp_ != candidates_.size()) LookUpNewCandidates();
  const std::size_t n = std::min<std::size_t>(candidates_.size(), combinationMax);
  // Only the first n places matter; interest alone decides, ties keep first occurrence. The
  // order is total, so the first k places are the same whatever n >= k was ranked.
  std::partial_sort(candidates_.begin(), candidates_.begin() + static_cast<std::ptrdiff_t>(n),
                    candidates_.end(), [](const ScoredToken& a, const ScoredToken& b) {
                      if (a.interest != b.interest) return a.interest > b.interest;
                      return a.firstOccurrence < b.firstOccurrence;
                    });
  return n;
}

float MessageScorer::Combine(std::size_t count, std::ostream* trace) const {
  // Starting both products at 1 makes an empty message score 1 / (1 + 1) = 0.5. With 0.9 and 0.4
  // they become 0.36 and 0.06, and the score is 0.36 / 0.42, about 0.857.
  float product = 1.0f;
  float complementProduct = 1.0f;
  for (std::size_t i = 0; i < count; ++i) {
    const ScoredToken& candidate = candidates_[i];
    if (trace != nullptr) WriteProbabilityTrace(*trace, candidate.probability, TokenOf(candidate));
    product = product * candidate.probability;
    const float complement = 1.0f - candidate.probability;
    complementProduct = complementProduct * complement;
  }
  const float sum = product + complementProduct;
  const float score = product / sum;
  return score;
}

void WriteProbabilityTrace(std::ostream& trace, float probability, std::string_view token) {
  if (!trace) return;  // a failed stream takes nothing: no line is made for it
  // The stream's default float format: %g with 6 significant digits, whatever the locale.
  char number[32];
  const auto written =
      std::to_chars(number, number + sizeof number, probability, std::chars_format::general, 6);
  std::string line;
  // The fixed text takes 10 of the 16 bytes; a number longer than 6 characters merely lets the
  // string grow.
  line.reserve(16 + token.size());
  line.append("prob: ").append(number, written.ptr).append(" : ").append(token).push_back('\n');
  trace.write(line.data(), static_cast<std::streamsize>(line.size()));
  trace.flush();
}

}  // namespace quastor
