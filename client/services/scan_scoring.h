// What a scan scores with, found without connecting the add-in: the training data file it
// loads, the filter settings it applies and the size limit of the default profile's message
// properties. The commands that score as a scan does (explain, filter) share it, so that they
// cannot drift apart from each other.
#ifndef CLIENT_COMMANDS_SCAN_SCORING_H
#define CLIENT_COMMANDS_SCAN_SCORING_H

#include <optional>
#include <string>

#include "filter_settings.h"
#include "platform/types.h"
#include "quastor.h"
#include "quastor_training_check.h"

struct ScanScoring {
  std::string trainingFile;
  FilterSettings settings;
  // The default profile's "Max Property Size": how much of a message a scan reads.
  ULONG maxPropertySize = 0;
};

// The settings as they are stored now. Nothing, with `*error` a sentence, when the registry
// cannot be read, no training data file is set, or a filter setting is one the add-in refuses.
std::optional<ScanScoring> ReadScanScoring(std::string* error);

// Why the training that `check` describes (loaded from `file`) cannot score, as a sentence;
// empty when it can. With `asAScan`, a training that counted no spam or no nonspam messages
// is refused too, as the add-in refuses to scan with it.
std::string TrainingProblem(const TrainingDataCheck& check, const std::string& file, bool asAScan);

// Gives `filter` the settings that the add-in gives its classifier.
void ApplyFilterSettings(Quastor& filter, const FilterSettings& settings);

#endif  // CLIENT_COMMANDS_SCAN_SCORING_H
