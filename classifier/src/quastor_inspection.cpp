/*
 * Reports what a filter's engine holds and how it judges a message, without writing trace lines.
 * Scoring takes the same path as FilterEngine::ProcessMail, from tokenizer to scorer, but calls
 * Rank and Combine separately with a null trace. Only RecomputeTokenProbabilities changes the
 * engine; the other functions read it.
 */
#include "quastor_inspection.h"

#include <algorithm>

#include "message_scorer.h"
#include "quastor_engine_access.h"
#include "tokenize_message.h"

namespace {

QuastorTokenCounts CountsIn(const FilterEngine& engine, std::string_view token) {
  QuastorTokenCounts counts;
  counts.spamCount = engine.spamCorpus().CountOf(token);
  counts.nonSpamCount = engine.nonspamCorpus().CountOf(token);
  const quastor::TokenProbabilities& table = engine.tokenProbabilities();
  const std::size_t entry = table.Find(token);
  // Tells a real table entry from the fallback: a token that is in a corpus but not in the table
  // keeps its counts, with known false and probability 0.4.
  counts.known = entry != quastor::TokenProbabilities::kNotFound;
  counts.probability = counts.known ? table.ValueAt(entry) : quastor::kUnknownTokenProbability;
  return counts;
}

}  // namespace

QuastorExplanation ExplainMail(const Quastor& filter, std::istream& message) {
  const FilterEngine& engine = QuastorEngineAccess::Of(filter);
  quastor::MessageScorer scorer(engine.tokenProbabilities());
  quastor::TokenizeMessage(message, scorer);
  QuastorExplanation explanation;
  // Taken before the cut to combinationMax, so it can exceed the number of clues.
  explanation.distinctTokens = scorer.candidates().size();
  // Rank reorders the candidates in place, so it must come before Combine and the loop, which both
  // read the first n.
  const std::size_t n = scorer.Rank(engine.combinationMax());
  explanation.score = scorer.Combine(n, nullptr);
  explanation.clues.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const quastor::ScoredToken& candidate = scorer.candidates()[i];
    const std::string_view token = scorer.TokenOf(candidate);
    // The token is copied because the view points into the scorer, which ends with this function.
    QuastorClue clue{std::string(token), CountsIn(engine, token)};
    // The candidate's own probability is what was combined, whatever the lookup above says.
    clue.counts.probability = candidate.probability;
    explanation.clues.push_back(std::move(clue));
  }
  return explanation;
}

QuastorTokenCounts CountsOfToken(const Quastor& filter, std::string_view token) {
  return CountsIn(QuastorEngineAccess::Of(filter), token);
}

QuastorTrainingSummary SummarizeTraining(const Quastor& filter) {
  const FilterEngine& engine = QuastorEngineAccess::Of(filter);
  QuastorTrainingSummary summary;
  summary.nonSpamMessages = engine.nonspamCorpus().messageCount();
  summary.spamMessages = engine.spamCorpus().messageCount();
  summary.nonSpamTokens = engine.nonspamCorpus().tokenCounts().size();
  summary.spamTokens = engine.spamCorpus().tokenCounts().size();
  summary.probabilityEntries = engine.tokenProbabilities().size();
  summary.nonSpamBiasFactor = engine.nonSpamBiasFactor();
  summary.combinationMax = engine.combinationMax();
  return summary;
}

// Makes a changed bias factor count, and replaces table entries that came from a loaded file.
void RecomputeTokenProbabilities(Quastor& filter) {
  QuastorEngineAccess::Of(filter).RecomputeTokenProbabilities();
}

std::vector<float> ScoreMailQuietly(const Quastor& filter, std::istream& message,
                                    const std::vector<std::uint32_t>& combinationMaxima) {
  const FilterEngine& engine = QuastorEngineAccess::Of(filter);
  quastor::MessageScorer scorer(engine.tokenProbabilities());
  quastor::TokenizeMessage(message, scorer);
  // Ranking for the largest count ranks every smaller one the same way (the order is total).
  std::uint32_t largest = 0;
  for (const std::uint32_t m : combinationMaxima) largest = std::max(largest, m);
  const std::size_t ranked = scorer.Rank(largest);
  std::vector<float> scores;
  scores.reserve(combinationMaxima.size());
  for (const std::uint32_t m : combinationMaxima) {
    // With 10 candidates and maxima 5 and 15, ranked is 10 and the scores combine 5 and 10 of
    // them. A maximum of 0 combines nothing and gives 0.5.
    scores.push_back(scorer.Combine(std::min<std::size_t>(ranked, m), nullptr));
  }
  return scores;
}
