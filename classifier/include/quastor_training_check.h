// A check of the training data file, beside the class Quastor: whether a load read the whole
// file, and how many messages of each kind the training in it counted. A program uses it to
// refuse training that cannot be trusted (a file cut short or damaged, or a side that counted
// no message, which makes every token look like spam or like nonspam).
#ifndef QUASTOR_TRAINING_CHECK_H
#define QUASTOR_TRAINING_CHECK_H

#include <string>

#include "quastor.h"

struct TrainingDataCheck {
  enum class State {
    kAbsent,      // no file at the path: no training
    kUnreadable,  // a file that cannot be opened or read (a directory, no permission); see `error`
    kDamaged,     // see `damagedLine`
    kWhole,       // every line read as the format has it, every probability within 0.01..0.99
  };
  State state = State::kAbsent;
  // The errno value that made the file unreadable; 0 otherwise.
  int error = 0;
  // The first line, counting from 1, that breaks the format (a line of a section whose header
  // counts more entries than follow, a field that is no number where one belongs, content
  // after the table) or holds a probability outside 0.01..0.99; for a file cut short, the first
  // line missing. 0 unless damaged.
  unsigned long damagedLine = 0;
  // The message counts of the two corpus headers; 0 unless whole.
  unsigned long nonSpamMessages = 0;
  unsigned long spamMessages = 0;
};

// Loads the training data file at `path` into `filter`, as filter.LoadTrainingData(path) does
// (a file that cannot be opened leaves the filter as it was), and checks the very content that
// was loaded: the file is opened once, so a save that replaces it meanwhile cannot pair one
// file's check with another file's training.
QUASTOR_EXPORT TrainingDataCheck LoadCheckedTrainingData(Quastor& filter, const std::string& path);

#endif  // QUASTOR_TRAINING_CHECK_H
