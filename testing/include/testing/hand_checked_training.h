// A training small enough to check every number of it by hand, shared by the tests of the
// classifier's inspection and of the commands that show it.
#ifndef TESTING_HAND_CHECKED_TRAINING_H
#define TESTING_HAND_CHECKED_TRAINING_H

#include <sstream>

#include "quastor.h"

// Trains `q` (with whatever bias factor it has) from 10 nonspam messages (hello 7 times, free
// once) and 5 spam (free 4 times, WIN 6 times): at the default bias the probability table is
// WIN 0.99, free 0.8, hello 0.01.
inline void TrainHandChecked(Quastor& q) {
  q.StartTraining();
  for (int i = 0; i < 10; ++i) {
    std::istringstream message(i < 7 ? "hello " : i == 7 ? "free " : "");
    q.AddNonSpam(message);
  }
  for (int i = 0; i < 5; ++i) {
    std::istringstream message(i < 4 ? "free WIN " : "WIN WIN ");
    q.AddSpam(message);
  }
  q.EndTraining();
}

#endif  // TESTING_HAND_CHECKED_TRAINING_H
