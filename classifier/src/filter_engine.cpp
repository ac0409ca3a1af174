#include "filter_engine.h"

#include <utility>

#include "file_io.h"
#include "record_file_reader.h"
#include "token_probability.h"
#include "tokenize_message.h"
#include "training_data_file.h"

using quastor::TokenCounts;

FilterEngine::FilterEngine(std::ostream& trace) : trace_(trace) {}

void FilterEngine::StartTraining() {
  nonspamCorpus_.Clear();
  spamCorpus_.Clear();
  tokenProbabilities_.clear();
}

void FilterEngine::EndTraining() {
  // Every token of either corpus once; the order is not visible, since each token's entry
  // depends on its own counts alone.
  const TokenCounts& nonspam = nonspamCorpus_.tokenCounts();
  for (std::size_t i = 0; i < nonspam.size(); ++i) ComputeTokenProbability(nonspam.KeyAt(i));
  const TokenCounts& spam = spamCorpus_.tokenCounts();
  for (std::size_t i = 0; i < spam.size(); ++i) {
    const std::string_view token = spam.KeyAt(i);
    if (nonspam.Find(token) == TokenCounts::kNotFound) ComputeTokenProbability(token);
  }
}

void FilterEngine::RecomputeTokenProbabilities() {
  tokenProbabilities_.clear();
  EndTraining();
}

void FilterEngine::ComputeTokenProbability(std::string_view token) {
  const quastor::TokenEvidence evidence{nonspamCorpus_.CountOf(token), spamCorpus_.CountOf(token),
                                        nonspamCorpus_.messageCount(), spamCorpus_.messageCount()};
  if (const auto p = quastor::ComputeTokenProbability(evidence, nonSpamBiasFactor_)) {
    tokenProbabilities_[token] = *p;
  }
}

float FilterEngine::ProcessMail(std::istream& message) {
  quastor::MessageScorer scorer(tokenProbabilities_);
  quastor::TokenizeMessage(message, scorer);
  return scorer.Score(combinationMax_, trace_);
}

void FilterEngine::SaveTrainingData(const std::string& path) {
  // Failure leaves the old file as it was and, like every operation here, is not reported.
  quastor::ReplaceFileAtomically(
      path, quastor::FormatTrainingData(nonspamCorpus_, spamCorpus_, tokenProbabilities_));
}

void FilterEngine::LoadTrainingData(const std::string& path) {
  const std::optional<std::string> content = quastor::ReadWholeFile(path);
  if (!content) return;  // a trained engine keeps its training
  StartTraining();
  quastor::ParseTrainingData(*content, nonspamCorpus_, spamCorpus_, tokenProbabilities_);
}

void FilterEngine::Train(const std::string& spamPath, const std::string& nonSpamPath) {
  StartTraining();
  quastor::RecordFileReader nonspamReader;
  nonspamReader.ReadRecordFile(nonSpamPath, trace_);
  quastor::RecordFileReader spamReader;
  spamReader.ReadRecordFile(spamPath, trace_);
  nonspamCorpus_.Assign(std::move(nonspamReader.tokenCounts()), nonspamReader.recordCount());
  spamCorpus_.Assign(std::move(spamReader.tokenCounts()), spamReader.recordCount());
  EndTraining();
}
