// A fast load of the training for scoring one message, beside the class Quastor: for a
// program that starts once per message (a delivery agent's filter), whose start-up would
// otherwise be spent reading the whole training data file.
//
// Each SaveTrainingData also writes a binary index of the probability table beside the file,
// at TrainingIndexPath(path), after the file itself. The index is used only while it was made
// from the very file now at the path (its size, modification time, inode and a checksum of its
// start); the text file stays the training's truth, and an index that is missing, stale, cut
// short or not an index at all is ignored (the next save writes a new one).
#ifndef QUASTOR_TRAINING_INDEX_API_H
#define QUASTOR_TRAINING_INDEX_API_H

#include <string>
#include <string_view>

#include "quastor.h"
#include "quastor_training_check.h"

struct MessageTrainingLoad {
  // As LoadCheckedTrainingData gives it; from an index, kWhole with the corpus headers' message
  // counts (the index is written only from a training that saved whole).
  TrainingDataCheck check;
  bool fromIndex = false;  // the index was used, not the text file
};

// Loads into `filter` the training at `path` as far as scoring `message` (the very text that
// will be scored) needs it: from the index when it matches the file, the probabilities of the
// message's tokens alone, and the corpora empty; otherwise the whole file, checked, as
// LoadCheckedTrainingData does. Either way, a score of `message` is then bit for bit the score
// after LoadTrainingData(path). Other messages are not to be scored after an indexed load.
QUASTOR_EXPORT MessageTrainingLoad LoadTrainingForMessage(Quastor& filter, const std::string& path,
                                                          std::string_view message);

// Where the index of the training data file at `path` lies.
QUASTOR_EXPORT std::string TrainingIndexPath(const std::string& path);

#endif  // QUASTOR_TRAINING_INDEX_API_H
