// RunTraining: the classifier rebuilt from the nonspam folders and the spam folder.
#ifndef ADDIN_RUN_TRAINING_H
#define ADDIN_RUN_TRAINING_H

#include "platform/mapi.h"
#include "quastor.h"
#include "settings_values.h"
#include "training_progress.h"
#include "training_state.h"

// Trains `filter` from the folders of `settings` in `store`, under the wait cursor, showing
// how far it has got in `progress`, and saves the training to the training file; `held` says
// what the classifier holds afterwards. Trains nothing, keeping the previous training, when no
// message of a side was counted or none of a side could be read, and says why in a message
// box and the event log. A cancelled run keeps what it added, and `held` says it was
// cancelled. A store out of reach (StoreUnreachable) stops the run, saving nothing and taking
// the training file back, and says so once in the store's words (kEventStoreUnreachable and a
// box).
void RunTraining(IMsgStore* store, const settings::Values& settings, Quastor& filter,
                 HeldTraining& held, TrainingProgress& progress);

#endif  // ADDIN_RUN_TRAINING_H
