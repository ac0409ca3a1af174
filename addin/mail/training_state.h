// HeldTraining: what the training in the add-in's classifier holds, and whether it is fit to
// filter with.
#ifndef ADDIN_TRAINING_STATE_H
#define ADDIN_TRAINING_STATE_H

#include <string>

#include "quastor.h"
#include "quastor_training_check.h"
#include "settings_values.h"

struct HeldTraining {
  // As LoadTraining found the training file, or as the last training run left it.
  TrainingDataCheck check;
  bool cancelled = false;  // the last training run was cancelled half-way
};

// Loads the training file `file` into `filter` and says what it holds; reports a file that
// cannot be used to the event log. A missing file is no training, not an error.
HeldTraining LoadTraining(Quastor& filter, const std::string& file);

// Why the classifier holding `held` must not be used to filter (no training, damaged training
// data, a side without messages, a cancelled training run), with what to do about it in the
// folders of `settings`; empty when it may.
std::string WhyTrainingUnfit(const HeldTraining& held, const settings::Values& settings);

#endif  // ADDIN_TRAINING_STATE_H
