// One training run as the Train button makes it, and what it came to: shared by `corvane
// train`, by `watch` when the training folders change, and by whatever else clicks the button
// without a window.
#ifndef CLIENT_COMMANDS_TRAINING_RUN_H
#define CLIENT_COMMANDS_TRAINING_RUN_H

#include "addin_settings.h"
#include "command_bar_button_object.h"
#include "command_events.h"
#include "mail_client.h"
#include "summaries.h"

// Counts the training folders of `settings`, clicks `trainButton` and reads from `events` what
// the add-in reported: what was trained, left out or could not be read, and whether the
// training data file was written anew. The caller holds the run lock (RunGuard).
TrainingOutcome ClickTrainButton(MailClient& client, CommandBarButtonObject& trainButton,
                                 const CommandEvents& events, const AddinSettings& settings);

// Whether the run saved a training and read every message it meant to.
bool TrainingSucceeded(const TrainingOutcome& outcome);

#endif  // CLIENT_COMMANDS_TRAINING_RUN_H
