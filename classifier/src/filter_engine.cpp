#include "filter_engine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "file_io.h"
#include "record_file_reader.h"
#include "token_probability.h"
#include "tokenize_message.h"
#include "training_data_file.h"
#include "util/file_io.h"

using quastor::TokenCounts;

FilterEngine::FilterEngine(std::ostream& trace) : trace_(trace) {}

void FilterEngine::StartTraining() {
  std::string().swap(deferredCorpora_);
  nonspamCorpus_.Clear();
  spamCorpus_.Clear();
  tokenProbabilities_.clear();
}

void FilterEngine::EndTraining() {
  // Every token of either corpus once; the order is not visible, since each token's entry
  // depends on its own counts alone. Each token is hashed once for its three tables.
  const TokenCounts& nonspam = nonspamCorpus().tokenCounts();
  const TokenCounts& spam = spamCorpus().tokenCounts();
  for (std::size_t i = 0; i < nonspam.size(); ++i) {
    const std::string_view token = nonspam.KeyAt(i);
    const std::uint64_t hash = quastor::HashToken(token);
    const std::size_t inSpam = spam.Find(token, hash);
    SetTokenProbability(token, hash, nonspam.ValueAt(i),
                        inSpam == TokenCounts::kNotFound ? 0 : spam.ValueAt(inSpam));
  }
  for (std::size_t i = 0; i < spam.size(); ++i) {
    const std::string_view token = spam.KeyAt(i);
    const std::uint64_t hash = quastor::HashToken(token);
    if (nonspam.Find(token, hash) == TokenCounts::kNotFound) {
      SetTokenProbability(token, hash, 0, spam.ValueAt(i));
    }
  }
}

void FilterEngine::RecomputeTokenProbabilities() {
  tokenProbabilities_.clear();
  EndTraining();
}

void FilterEngine::SetTokenProbability(std::string_view token, std::uint64_t hash,
                                       std::uint32_t nonspamCount, std::uint32_t spamCount) {
  // The bias factor takes effect here, not in scoring: a new factor leaves existing entries alone
  // until they are computed again. Both message counts must be final by now.
  const quastor::TokenEvidence evidence{nonspamCount, spamCount, nonspamCorpus_.messageCount(),
                                        spamCorpus_.messageCount()};
  if (const auto p = quastor::ComputeTokenProbability(evidence, nonSpamBiasFactor_)) {
    tokenProbabilities_.ValueAt(tokenProbabilities_.Insert(token, hash).index) = *p;
  }
}

float FilterEngine::ProcessMail(std::istream& message) {
  scorer_.Clear();
  quastor::TokenizeMessage(message, scorer_);
  return scorer_.Score(combinationMax_, trace_);
}

void FilterEngine::SaveTrainingData(const std::string& path) {
  // Failure leaves the old file as it was and, like every operation here, is not reported.
  // The old index goes first: an index is only ever beside the text file it was made from,
  // and a text file without one is simply loaded whole.
  const std::string indexPath = quastor::TrainingIndexPath(path);
  ::unlink(indexPath.c_str());
  // The text goes out a piece at a time, and only its head is kept for the index.
  quastor::FileReplacement replacement;
  if (!replacement.Begin(path)) return;
  std::string head;
  const bool written = quastor::WriteTrainingData(
      nonspamCorpus(), spamCorpus(), tokenProbabilities_,
      [&replacement, &head](std::string_view piece) {
        head.append(
            piece.substr(0, quastor::kHeadBytes - std::min(head.size(), quastor::kHeadBytes)));
        return replacement.Write(piece);
      });
  struct stat status;
  if (!written || !replacement.Commit(&status)) return;
  const quastor::TextFileIdentity identity = quastor::IdentityOf(status, head);
  quastor::ReplaceFileAtomically(
      indexPath, quastor::FormatTrainingIndex(identity, nonspamCorpus_.messageCount(),
                                              spamCorpus_.messageCount(), tokenProbabilities_));
}

void FilterEngine::LoadTrainingData(const std::string& path) {
  std::string content;
  // A file that cannot be read is passed over: a trained engine keeps its training.
  if (util::ReadWholeFile(path, util::Links::kFollow, &content) != 0) return;
  LoadTrainingContent(content);
}

void FilterEngine::LoadTrainingContent(std::string_view content) {
  StartTraining();
  const std::optional<std::size_t> corpora = quastor::TrainingCorporaLength(content);
  if (!corpora) {
    // Damaged inside the corpora: there is no table to read, and what they hold is loaded now.
    quastor::ParseTrainingData(content, nonspamCorpus_, spamCorpus_, tokenProbabilities_);
    return;
  }
  quastor::ParseTrainingTable(content.substr(*corpora), tokenProbabilities_);
  deferredCorpora_.assign(content.substr(0, *corpora));
}

const quastor::TokenCorpus& FilterEngine::nonspamCorpus() const {
  ParseDeferredCorpora();
  return nonspamCorpus_;
}

const quastor::TokenCorpus& FilterEngine::spamCorpus() const {
  ParseDeferredCorpora();
  return spamCorpus_;
}

quastor::TokenCorpus& FilterEngine::nonspamCorpus() {
  ParseDeferredCorpora();
  return nonspamCorpus_;
}

quastor::TokenCorpus& FilterEngine::spamCorpus() {
  ParseDeferredCorpora();
  return spamCorpus_;
}

void FilterEngine::ParseDeferredCorpora() const {
  if (deferredCorpora_.empty()) return;
  // The text holds the two corpus sections alone, so the table is not touched.
  quastor::TokenProbabilities noTable;
  quastor::ParseTrainingData(deferredCorpora_, nonspamCorpus_, spamCorpus_, noTable);
  std::string().swap(deferredCorpora_);
}

void FilterEngine::LoadIndexedTrainingFor(const quastor::TrainingIndex& index,
                                          std::string_view message) {
  StartTraining();
  struct IndexLookup {
    const quastor::TrainingIndex& index;
    quastor::TokenProbabilities& table;
    void AddToken(std::string_view token) {
      if (const std::optional<float> p = index.Find(token)) table[token] = *p;
    }
  } lookup{index, tokenProbabilities_};
  quastor::MessageTokenizer<IndexLookup> tokenizer(lookup);
  tokenizer.Feed(message.data(), message.size());
}

void FilterEngine::Train(const std::string& spamPath, const std::string& nonSpamPath) {
  StartTraining();
  // Each file gets its own reader, because a reader adds up counts, records and quote state. A
  // file that cannot be opened yields an empty corpus with 0 messages.
  quastor::RecordFileReader nonspamReader;
  nonspamReader.ReadRecordFile(nonSpamPath, trace_);
  quastor::RecordFileReader spamReader;
  spamReader.ReadRecordFile(spamPath, trace_);
  nonspamCorpus_.Assign(std::move(nonspamReader.tokenCounts()), nonspamReader.recordCount());
  spamCorpus_.Assign(std::move(spamReader.tokenCounts()), spamReader.recordCount());
  EndTraining();
}
