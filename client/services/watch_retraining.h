// What `watch` does when the training folders change: it trains again, as the Train button
// does, once they have been quiet for the retrain delay, and says so in one line.
#ifndef CLIENT_COMMANDS_WATCH_RETRAINING_H
#define CLIENT_COMMANDS_WATCH_RETRAINING_H

#include <memory>
#include <optional>
#include <string>

#include "command_events.h"
#include "mail_client.h"
#include "platform/mapi_profiles.h"
#include "training_watcher.h"

// Watches the spam folder and the nonspam folders of the settings in the store of `profile`
// and retrains `client`'s add-in after `delaySeconds` of quiet (nothing: the setting Retrain
// Delay), under the run lock; each run writes "watch: the training folders changed;
// retrained: ..." with the training summary on standard error. On a Maildir the folders'
// directories are watched (TrainingFolderWatcher); on an IMAP account they are read every
// 60 s (TrainingFolderPoller; the environment variable CORVANE_TRAINING_POLL_SECONDS sets a
// shorter interval, for tests), and `events` tells the scans' own moves. Null when the delay
// is zero, or when no training folder can be watched (told on standard error: the watch goes
// on without retraining). `client` and `events` must outlive the watcher.
std::unique_ptr<TrainingWatcher> StartRetraining(MailClient& client, const CommandEvents& events,
                                                 const MapiProfile& profile,
                                                 std::optional<unsigned> delaySeconds);

#endif  // CLIENT_COMMANDS_WATCH_RETRAINING_H
