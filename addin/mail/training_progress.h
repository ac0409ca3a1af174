// TrainingProgress: where a training run shows how far it has got, and hears of a cancel.
#ifndef ADDIN_TRAINING_PROGRESS_H
#define ADDIN_TRAINING_PROGRESS_H

#include <string>

#include "platform/types.h"

// A run calls Begin once it has counted the messages, then SetStatus at each phase and Step
// after each message, asking Cancelled after every step, and End before it tells of a refusal;
// a run that stops before reading calls none of them.
class TrainingProgress {
 public:
  virtual ~TrainingProgress() = default;
  virtual void Begin(ULONG total) = 0;
  virtual void SetStatus(const std::string& status) = 0;
  virtual void Step() = 0;
  virtual bool Cancelled() const = 0;
  virtual void End() = 0;
};

#endif  // ADDIN_TRAINING_PROGRESS_H
