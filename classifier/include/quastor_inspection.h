// A look inside a Quastor, beside the class: why a message scored as it did, the counts behind
// a token, the size of the training, and the quiet scoring that cross-validation needs.
//
// These functions read the engine a Quastor shares and never change what ProcessMail returns:
// a score here is the very number ProcessMail gives for the same text and state, computed by
// the same code, but no trace line is written. Like the class, they take no locks: the engine
// must be used by one thread at a time.
#ifndef QUASTOR_INSPECTION_H
#define QUASTOR_INSPECTION_H

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "quastor.h"

// What the training says about one token.
struct QuastorTokenCounts {
  std::uint32_t spamCount = 0;     // occurrences in the messages trained as spam
  std::uint32_t nonSpamCount = 0;  // occurrences in the messages trained as nonspam
  bool known = false;              // whether the probability table has an entry
  float probability = 0.4f;        // that entry, or 0.4, the probability of an unknown token
};

// One token that a score combined.
struct QuastorClue {
  std::string token;
  QuastorTokenCounts counts;
};

struct QuastorExplanation {
  float score = 0.5f;              // what ProcessMail returns for the message
  std::size_t distinctTokens = 0;  // the candidates: each distinct token of the message
  // The combined tokens, in the order the product rule took them: the most interesting first
  // (farthest from 0.5), ties in order of first occurrence. At most the combination maximum.
  std::vector<QuastorClue> clues;
};

// Scores `message`, read to its end, and tells which tokens decided it.
QUASTOR_EXPORT QuastorExplanation ExplainMail(const Quastor& filter, std::istream& message);

// The counts and probability of `token`.
QUASTOR_EXPORT QuastorTokenCounts CountsOfToken(const Quastor& filter, std::string_view token);

struct QuastorTrainingSummary {
  // Messages counted since the last StartTraining; 0 after a load, since the training data
  // file does not keep them (its corpus headers do: see quastor_training_check.h).
  std::uint32_t nonSpamMessages = 0;
  std::uint32_t spamMessages = 0;
  std::size_t nonSpamTokens = 0;  // distinct tokens of each corpus
  std::size_t spamTokens = 0;
  std::size_t probabilityEntries = 0;  // tokens that have a probability
  float nonSpamBiasFactor = 0.0f;
  std::uint32_t combinationMax = 0;
};

QUASTOR_EXPORT QuastorTrainingSummary SummarizeTraining(const Quastor& filter);

// Empties the probability table and computes it afresh from the corpora with the current
// nonspam bias factor: what EndTraining gives right after a training pass, without retraining.
// (EndTraining alone keeps the entries of tokens that no longer qualify.) Cross-validation
// uses it to try several bias factors on one training.
QUASTOR_EXPORT void RecomputeTokenProbabilities(Quastor& filter);

// The scores ProcessMail would give `message`, read once to its end, under each combination
// maximum of `combinationMaxima`, in that order; the setting held by `filter` is not used or
// changed. No trace line is written.
QUASTOR_EXPORT std::vector<float> ScoreMailQuietly(
    const Quastor& filter, std::istream& message,
    const std::vector<std::uint32_t>& combinationMaxima);

#endif  // QUASTOR_INSPECTION_H
