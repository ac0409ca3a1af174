/*
 * Gathers what a scan scores with and words the reasons why it cannot. ReadScanScoring reads only
 * settings and does not look at the training file itself; TrainingProblem judges the result of a
 * check that the caller has made on that file. ApplyFilterSettings then passes the bias and the
 * combination limit on to a classifier.
 */
#include "scan_scoring.h"

#include <cstring>

#include "addin_settings.h"
#include "console.h"
#include "platform/mapi_profiles.h"
#include "platform/registry.h"

std::optional<ScanScoring> ReadScanScoring(std::string* error) {
  // Some twenty small reads: one transaction, and one state of the settings, for them all.
  const RegReadTogether together;
  const std::optional<AddinSettings> addin = ReadAddinSettings(error);
  if (!addin) return std::nullopt;
  std::optional<FilterSettings> settings = ReadFilterSettings(error);
  if (!settings) return std::nullopt;
  if (std::string problem = FilterSettingsProblem(*settings); !problem.empty()) {
    *error = std::move(problem);
    return std::nullopt;
  }
  if (!addin->trainingFile) {
    *error = "there is no training yet: no training data file is set (run corvane train)";
    return std::nullopt;
  }
  // Starts from the default limit, which stands when there is no default profile or it cannot be
  // read as one.
  ScanScoring scoring{*addin->trainingFile, *settings, kDefaultMaxPropertySize};
  // Without a default profile there is no store to take a limit from; a scan would use the
  // store's default.
  if (const std::optional<std::string> name = GetDefaultProfile()) {
    if (const std::optional<MapiProfile> profile = ReadProfile(*name)) {
      scoring.maxPropertySize = profile->maxPropertySize;
    }
  }
  // Asked after the profile reads, so that a registry failure among them gives an error instead of
  // a scoring with the default limit.
  if (std::optional<std::string> failure = RegistryFailure("cannot read the mail profile")) {
    *error = std::move(*failure);
    return std::nullopt;
  }
  return scoring;
}

std::string TrainingProblem(const TrainingDataCheck& check, const std::string& file, bool asAScan) {
  switch (check.state) {
    case TrainingDataCheck::State::kAbsent:
      return "there is no training yet: " + file + " does not exist (run corvane train)";
    case TrainingDataCheck::State::kUnreadable:
      return "cannot read the training data file " + file + ": " + std::strerror(check.error);
    case TrainingDataCheck::State::kDamaged:
      return "the training data file " + file + " is damaged at line " +
             std::to_string(check.damagedLine) + " (run corvane train)";
    case TrainingDataCheck::State::kWhole:
      break;
  }
  // The counts matter only for a whole file, as the other states have returned above. Without
  // asAScan, a training with 0 spam messages passes and the result is empty.
  if (asAScan && check.spamMessages == 0) {
    return "the training in " + file + " holds no spam messages (run corvane train)";
  }
  if (asAScan && check.nonSpamMessages == 0) {
    return "the training in " + file + " holds no nonspam messages (run corvane train)";
  }
  return {};
}

void ApplyFilterSettings(Quastor& filter, const FilterSettings& settings) {
  filter.SetNonSpamBiasFactor(settings.nonSpamBias);
  filter.SetCombinationMax(settings.combinationMax);
}
