// The training data file: the two corpora and the probability table as plain text.
//
// Three sections follow one another, every line ended by CR LF:
//   T M          the nonspam corpus: T entries, M messages
//   token count  T times, in byte-wise token order
//   T M          the spam corpus, likewise
//   token count
//   T            the probability table
//   token p      T times; p in the default float format (6 significant digits)
// Reading takes the fields as white-space-separated words, so LF-only files read the same.
#ifndef QUASTOR_TRAINING_DATA_FILE_H
#define QUASTOR_TRAINING_DATA_FILE_H

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "message_scorer.h"
#include "quastor_training_check.h"
#include "token_corpus.h"

namespace quastor {

// The file's content for the given state.
std::string FormatTrainingData(const TokenCorpus& nonspamCorpus, const TokenCorpus& spamCorpus,
                               const TokenProbabilities& tokenProbabilities);

// The same content handed to write(std::string_view) in pieces of about kTrainingDataPiece
// bytes, so that a save never holds it whole; stops, returning false, at the first write that
// returns false.
inline constexpr std::size_t kTrainingDataPiece = 256 * 1024;
bool WriteTrainingData(const TokenCorpus& nonspamCorpus, const TokenCorpus& spamCorpus,
                       const TokenProbabilities& tokenProbabilities,
                       const std::function<bool(std::string_view)>& write);

// Fills the corpora and the table from `content` up to the first field that does not parse
// or is missing; entries read completely before it stay, a token listed twice takes the later
// value. The message counts M are not kept.
void ParseTrainingData(std::string_view content, TokenCorpus& nonspamCorpus,
                       TokenCorpus& spamCorpus, TokenProbabilities& tokenProbabilities);

// ParseTrainingData in two steps, for a reader that scores before it needs the corpora: the
// length of the corpus sections at the start of `content` when both read whole (the table
// begins there), or nothing when ParseTrainingData would stop inside them. Then
// ParseTrainingTable on the rest fills the table, and ParseTrainingData on the corpus sections
// alone fills the corpora (and leaves the table as it was), each as ParseTrainingData on the
// whole content would.
std::optional<std::size_t> TrainingCorporaLength(std::string_view content);
void ParseTrainingTable(std::string_view table, TokenProbabilities& tokenProbabilities);

// Checks `content` line by line against the format: the state is kWhole or kDamaged (with the
// line), and the message counts are those of the corpus headers. A file that passes loads
// whole with ParseTrainingData. Fields on a line may be separated by any run of blanks, and a
// line may end in LF alone; blank lines may follow the table.
TrainingDataCheck CheckTrainingData(std::string_view content);

}  // namespace quastor

#endif  // QUASTOR_TRAINING_DATA_FILE_H
