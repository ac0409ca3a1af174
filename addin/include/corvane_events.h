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
  // Information: the options sheet wrote the settings (OK or Apply).
  kEventSettingsSaved = 7,
};

#endif  // ADDIN_CORVANE_EVENTS_H
