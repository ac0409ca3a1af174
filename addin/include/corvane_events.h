// The records the add-in writes to the event log (platform/event_log.h), under the source
// named by its product name. A host reads them to tell the user what a command could not do
// and to set its exit status; the texts are for people, the identifiers for programs.
#ifndef ADDIN_CORVANE_EVENTS_H
#define ADDIN_CORVANE_EVENTS_H

#include "platform/types.h"

enum CorvaneEvent : DWORD {
  // Error: a training run trained nothing (a side without messages); the previous training
  // stays.
  kEventTrainingRefused = 1,
  // Error: the training data file could not be used ("training data damaged at line N").
  kEventTrainingDataDamaged = 2,
  // Error: a scan did not run (training with an empty side, damaged training data, or a spam
  // folder that cannot be opened).
  kEventScanNotRun = 3,
  // Error: a spam message could not be moved; the text ends with the reason.
  kEventMoveFailed = 4,
  // Error: a setting cannot be used; the text names the value and how to mend it.
  // Warning: a stored value that cannot be used was ignored; the text names it.
  kEventSettingInvalid = 5,
  // Information: a message was left where it is (read, deleted or gone before its move).
  kEventMessageLeft = 6,
  // Information: a scan moved a message to the spam folder; one record per message moved.
  kEventMessageMoved = 7,
  // Error: a message could not be opened or read (permissions, too many open files, an I/O
  // error); one record per message, the text ending with ": " and the reason. A scan left it
  // where it is; a training run did not train it.
  kEventMessageUnreadable = 8,
  // Information: a training run left the unread messages of the Inbox out, since nobody has
  // judged them yet; one record per run, the text saying how many ("12 unread messages in
  // Mailbox/Inbox left out (nobody has judged them yet)").
  kEventUnreadLeftOut = 9,
  // Information: the options sheet wrote the settings (OK or Apply).
  kEventSettingsSaved = 10,
  // Information: a training run saved the training data; one record per run, the text saying
  // what it trained, in this form: "1150 nonspam and 400 spam messages trained".
  kEventTrainingSaved = 11,
  // Error: the message store could not be reached in the middle of a command (its server
  // stopped answering, or the connection broke and could not be opened again); the text is
  // the store's own sentence, naming the account. A scan stopped there (the moves made before
  // were recorded); a training run stopped and saved nothing. One record per run, not one per
  // message: every message after it would fail the same way.
  kEventStoreUnreachable = 12,
};

#endif  // ADDIN_CORVANE_EVENTS_H
