/*
 * Measures how well the filter would do on mail it was not trained on, and picks a setting from
 * the result. CrossValidate deals the messages into folds and fills in a score for each message,
 * bias and maximum; TabulateErrors counts the errors at each threshold; SuggestSetting chooses a
 * row of that table. The scores carry indexes instead of settings, so the first two must be given
 * the same grid.
 */
#include "cross_validation.h"

#include <cmath>
#include <random>
#include <sstream>
#include <tuple>

#include "quastor.h"
#include "quastor_inspection.h"

std::vector<unsigned> AssignFolds(std::size_t count, unsigned folds, std::uint32_t seed) {
  // Fisher-Yates with the engine's raw output: std::mt19937's sequence is fixed by the
  // standard, unlike the library's distributions and std::shuffle.
  std::vector<std::size_t> order(count);
  for (std::size_t i = 0; i < count; ++i) order[i] = i;
  std::mt19937 random(seed);
  for (std::size_t i = count; i > 1; --i) {
    // `j` falls in 0 to i-1, so an element may stay where it is.
    const std::size_t j = static_cast<std::size_t>(random()) % i;
    std::swap(order[i - 1], order[j]);
  }
  std::vector<unsigned> fold(count);
  for (std::size_t position = 0; position < count; ++position) {
    // Seven messages in 3 folds are dealt 0, 1, 2, 0, 1, 2, 0 along the shuffled order, which
    // makes folds of 3, 2 and 2.
    fold[order[position]] = static_cast<unsigned>(position % folds);
  }
  return fold;
}

std::optional<CrossValidatedScores> CrossValidate(
    const std::vector<std::string>& spam, const std::vector<std::string>& nonSpam, unsigned folds,
    std::uint32_t seed, const ValidationGrid& grid,
    const std::function<bool(const ValidationProgress&)>& keepGoing) {
  const std::vector<unsigned> spamFold = AssignFolds(spam.size(), folds, seed);
  // Another seed, so that two lists of equal length are not split alike.
  const std::vector<unsigned> nonSpamFold = AssignFolds(nonSpam.size(), folds, seed + 1);
  // Full-size tables, since scores are stored by message index and arrive fold by fold. The 0.5 is
  // a filler: each message lies in exactly one fold, and a finished run overwrites it.
  const auto empty = [&](std::size_t count) {
    return std::vector<std::vector<std::vector<float>>>(
        grid.biases.size(), std::vector<std::vector<float>>(grid.combinationMaxima.size(),
                                                            std::vector<float>(count, 0.5f)));
  };
  CrossValidatedScores scores{empty(spam.size()), empty(nonSpam.size())};
  // A message counts once per bias but not per maximum, because one scoring call covers all
  // maxima: 250 messages under 3 biases make 750.
  ValidationProgress progress{0, folds, 0, (spam.size() + nonSpam.size()) * grid.biases.size()};

  for (unsigned fold = 0; fold < folds; ++fold) {
    progress.fold = fold;
    Quastor filter;
    filter.StartTraining();
    for (std::size_t i = 0; i < nonSpam.size(); ++i) {
      if (nonSpamFold[i] == fold) continue;
      std::istringstream message(nonSpam[i]);
      filter.AddNonSpam(message);
    }
    for (std::size_t i = 0; i < spam.size(); ++i) {
      if (spamFold[i] == fold) continue;
      std::istringstream message(spam[i]);
      filter.AddSpam(message);
    }
    if (!keepGoing(progress)) return std::nullopt;
    for (std::size_t b = 0; b < grid.biases.size(); ++b) {
      // The messages are added once per fold; a new bias only needs the token probabilities worked
      // out again from them. That has to happen before scoring, or the scores would belong to the
      // previous bias.
      filter.SetNonSpamBiasFactor(grid.biases[b]);
      RecomputeTokenProbabilities(filter);
      const auto score = [&](const std::vector<std::string>& texts,
                             const std::vector<unsigned>& foldOf,
                             std::vector<std::vector<float>>& into) {
        for (std::size_t i = 0; i < texts.size(); ++i) {
          // The reverse of the test in training: only messages this filter has not seen are
          // scored.
          if (foldOf[i] != fold) continue;
          std::istringstream message(texts[i]);
          const std::vector<float> got = ScoreMailQuietly(filter, message, grid.combinationMaxima);
          for (std::size_t c = 0; c < got.size(); ++c) into[c][i] = got[c];
          ++progress.scored;
          if (!keepGoing(progress)) return false;
        }
        return true;
      };
      if (!score(nonSpam, nonSpamFold, scores.nonSpam[b]) ||
          !score(spam, spamFold, scores.spam[b])) {
        return std::nullopt;
      }
    }
  }
  return scores;
}

std::vector<SettingErrors> TabulateErrors(const CrossValidatedScores& scores,
                                          const ValidationGrid& grid,
                                          const std::vector<float>& thresholds) {
  std::vector<SettingErrors> table;
  for (std::size_t b = 0; b < grid.biases.size(); ++b) {
    for (std::size_t c = 0; c < grid.combinationMaxima.size(); ++c) {
      for (const float threshold : thresholds) {
        SettingErrors errors{threshold, grid.biases[b], grid.combinationMaxima[c], 0, 0, 0, 0};
        for (const float score : scores.nonSpam[b][c]) {
          ++errors.nonSpam;
          if (score > threshold) ++errors.nonSpamFlagged;
        }
        for (const float score : scores.spam[b][c]) {
          ++errors.spam;
          // Not written as `<=`, which is false for a score that is not a number; such spam counts
          // as missed.
          if (!(score > threshold)) ++errors.spamMissed;
        }
        table.push_back(errors);
      }
    }
  }
  return table;
}

std::optional<SettingErrors> SuggestSetting(const std::vector<SettingErrors>& table,
                                            double maxFalsePositiveRate,
                                            const SettingErrors& current) {
  // Smaller is better, in this order.
  const auto rank = [&current](const SettingErrors& s) {
    // Tuples compare from the left and false sorts before true, so keeping the current bias wins a
    // tie. The threshold is negated to make the highest one smallest.
    return std::make_tuple(s.spamMissed, s.nonSpamFlagged, s.bias != current.bias,
                           s.combinationMax != current.combinationMax, -s.threshold);
  };
  std::optional<SettingErrors> best;
  for (const SettingErrors& setting : table) {
    const double allowed = maxFalsePositiveRate * static_cast<double>(setting.nonSpam);
    // A whole count against the limit, with room for the rounding of rate * count.
    if (static_cast<double>(setting.nonSpamFlagged) > allowed + 1e-9) continue;
    // The strict comparison keeps the earlier row when two rank the same.
    if (!best || rank(setting) < rank(*best)) best = setting;
  }
  return best;
}
