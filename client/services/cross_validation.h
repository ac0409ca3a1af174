// k-fold cross-validation of the filter on a user's own mail: every message is scored by a
// classifier trained on the messages of the other folds, through libquastor's own training and
// scoring, for several nonspam bias factors and combination maxima at once; the scores then
// give the errors at any threshold.
#ifndef CLIENT_COMMANDS_CROSS_VALIDATION_H
#define CLIENT_COMMANDS_CROSS_VALIDATION_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The fold (0 .. folds-1) of each of `count` messages: a shuffle by `seed` (the same seed
// gives the same folds on every machine), then the folds in turn, so fold sizes differ by at
// most one. `folds` must be at least 1.
std::vector<unsigned> AssignFolds(std::size_t count, unsigned folds, std::uint32_t seed);

struct ValidationGrid {
  std::vector<float> biases;                     // nonspam bias factors to train with
  std::vector<std::uint32_t> combinationMaxima;  // combination maxima to score with
};

// The cross-validated score of every message: scores[b][c][i] under biases[b] and
// combinationMaxima[c] of the grid, for message i of the list.
struct CrossValidatedScores {
  std::vector<std::vector<std::vector<float>>> spam;
  std::vector<std::vector<std::vector<float>>> nonSpam;
};

struct ValidationProgress {
  unsigned fold = 0;  // the fold in hand, from 0
  unsigned folds = 0;
  std::size_t scored = 0;  // messages scored so far, over all folds
  std::size_t total = 0;   // messages to score
};

// Scores every message of `spam` and `nonSpam` (message texts) by a classifier trained, for
// each fold, on the others: nonspam first, then spam, as a training run adds them. Spam and
// nonspam are split into folds separately, both by `seed`. `keepGoing` is asked with the
// progress after every fold's training and every scored message; false ends the run and gives
// nothing.
std::optional<CrossValidatedScores> CrossValidate(
    const std::vector<std::string>& spam, const std::vector<std::string>& nonSpam, unsigned folds,
    std::uint32_t seed, const ValidationGrid& grid,
    const std::function<bool(const ValidationProgress&)>& keepGoing);

// The errors of one setting: a message is flagged when its score is strictly above the
// threshold, as the Inbox scan moves it (a score that is not a number is never flagged).
struct SettingErrors {
  float threshold = 0.0f;
  float bias = 0.0f;
  std::uint32_t combinationMax = 0;
  std::size_t nonSpamFlagged = 0;  // nonspam wrongly flagged as spam
  std::size_t nonSpam = 0;
  std::size_t spamMissed = 0;  // spam not flagged
  std::size_t spam = 0;
};

// The errors of every combination of `thresholds` with the grid's biases and maxima, in the
// order bias, maximum, threshold.
std::vector<SettingErrors> TabulateErrors(const CrossValidatedScores& scores,
                                          const ValidationGrid& grid,
                                          const std::vector<float>& thresholds);

// The setting that misses the least spam while wrongly flagging at most `maxFalsePositiveRate`
// (a fraction) of the nonspam; among equals, the one flagging the least nonspam, then the one
// closest to `current` (same bias, then same maximum), then the highest threshold. Nothing
// when no setting stays within the limit.
std::optional<SettingErrors> SuggestSetting(const std::vector<SettingErrors>& table,
                                            double maxFalsePositiveRate,
                                            const SettingErrors& current);

#endif  // CLIENT_COMMANDS_CROSS_VALIDATION_H
