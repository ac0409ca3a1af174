// FilterEngine: all state of one classifier, behind the exported Quastor handle.
#ifndef QUASTOR_FILTER_ENGINE_H
#define QUASTOR_FILTER_ENGINE_H

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

#include "message_scorer.h"
#include "token_corpus.h"
#include "training_index.h"

namespace quastor {

inline constexpr float kDefaultNonSpamBiasFactor = 2.0f;
inline constexpr std::uint32_t kDefaultCombinationMax = 15;

}  // namespace quastor

class FilterEngine {
 public:
  // Trace lines ("prob: ", "Lines: ") go to `trace`.
  explicit FilterEngine(std::ostream& trace);
  FilterEngine(const FilterEngine&) = delete;
  FilterEngine& operator=(const FilterEngine&) = delete;

  void SetNonSpamBiasFactor(float factor) { nonSpamBiasFactor_ = factor; }
  void SetCombinationMax(std::uint32_t count) { combinationMax_ = count; }

  void StartTraining();
  void AddSpam(std::istream& message) { spamCorpus().AddMessage(message); }
  void AddNonSpam(std::istream& message) { nonspamCorpus().AddMessage(message); }
  // Computes the probability of every token of either corpus. Entries of tokens that no
  // longer qualify are left as they were.
  void EndTraining();
  // Empties the probability table and computes it afresh from the corpora, as EndTraining
  // right after a training pass would: no entry of an earlier computation survives.
  void RecomputeTokenProbabilities();

  float ProcessMail(std::istream& message);

  // Writes the training data file, then its index beside it (training_index.h).
  void SaveTrainingData(const std::string& path);
  void LoadTrainingData(const std::string& path);
  // LoadTrainingData on a file whose bytes, read already, are `content`.
  void LoadTrainingContent(std::string_view content);
  // Replaces the training with what scoring `message` needs of it: the entries of `index` for
  // the message's tokens, and empty corpora. ProcessMail on that message then scores as it
  // would after loading the whole text file the index was made from.
  void LoadIndexedTrainingFor(const quastor::TrainingIndex& index, std::string_view message);

  void Train(const std::string& spamPath, const std::string& nonSpamPath);

  // The corpora, parsed from a loaded file's text when first asked for (see deferredCorpora_).
  const quastor::TokenCorpus& nonspamCorpus() const;
  const quastor::TokenCorpus& spamCorpus() const;
  const quastor::TokenProbabilities& tokenProbabilities() const { return tokenProbabilities_; }
  float nonSpamBiasFactor() const { return nonSpamBiasFactor_; }
  std::uint32_t combinationMax() const { return combinationMax_; }

 private:
  // Enters the probability of `token` (hashed as `hash`) from its counts, when it has one.
  void SetTokenProbability(std::string_view token, std::uint64_t hash, std::uint32_t nonspamCount,
                           std::uint32_t spamCount);

  quastor::TokenCorpus& nonspamCorpus();
  quastor::TokenCorpus& spamCorpus();
  // Fills the corpora from deferredCorpora_, if a load left them there.
  void ParseDeferredCorpora() const;

  // A scan scores with the probability table alone, and the corpora of a training file are
  // most of it (three tokens of theirs to one of the table), so a load keeps their text as it
  // stands, a third of the memory their tables take, and parses it only when they are used.
  // The corpora below stay empty while this holds text. Mutable, since the parse is no change
  // that anyone can see: the engine is used by one thread at a time.
  mutable std::string deferredCorpora_;
  mutable quastor::TokenCorpus nonspamCorpus_;
  mutable quastor::TokenCorpus spamCorpus_;
  quastor::TokenProbabilities tokenProbabilities_;
  // ProcessMail's, kept from one message to the next so that its tables are not grown anew
  // for each.
  quastor::MessageScorer scorer_{tokenProbabilities_};
  float nonSpamBiasFactor_ = quastor::kDefaultNonSpamBiasFactor;
  std::uint32_t combinationMax_ = quastor::kDefaultCombinationMax;
  std::ostream& trace_;
};

#endif  // QUASTOR_FILTER_ENGINE_H
