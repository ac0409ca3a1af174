// Quastor: a Bayesian token classifier for mail.
//
// It learns token counts from messages filed as spam and as nonspam, turns them into
// per-token spam probabilities, and scores a message as the probability that it is spam.
// Its training state can be saved to and loaded from a plain-text training data file.
//
// A Quastor is a handle: copies and assignment share one engine, which is destroyed with its
// last holder. One engine must be used by one thread at a time.
//
// No operation reports failure. A stream that has already failed is ignored, a file that
// cannot be opened is skipped, and malformed file content is taken as far as it reads. Only
// std::bad_alloc propagates. ProcessMail and Train write diagnostic lines to std::cout.
#ifndef QUASTOR_H
#define QUASTOR_H

#include <istream>
#include <memory>
#include <string>

#if defined(_WIN32)
#define QUASTOR_EXPORT __declspec(dllexport)
#else
#define QUASTOR_EXPORT __attribute__((visibility("default")))
#endif

class FilterEngine;

class QUASTOR_EXPORT Quastor {
 public:
  // Creates an untrained engine (nonspam bias 2.0, combination max 15); when `path` is not
  // empty, loads the training data file there as LoadTrainingData does.
  explicit Quastor(const std::string& path = std::string());
  ~Quastor();

  // Copies share the engine.
  Quastor(const Quastor& other);
  Quastor& operator=(const Quastor& other);

  // Weight of nonspam token counts; used from the next EndTraining or Train on.
  void SetNonSpamBiasFactor(float factor);
  // Largest number of tokens combined into one score; used from the next ProcessMail on.
  void SetCombinationMax(unsigned long count);

  // A training pass: StartTraining empties the corpora and the probability table, AddSpam and
  // AddNonSpam count one message each (read to its end), EndTraining computes the table.
  void StartTraining();
  void AddSpam(std::istream& message);
  void AddNonSpam(std::istream& message);
  void EndTraining();

  // Reads the message to its end and returns the probability (0.0 to 1.0) that it is spam;
  // 0.5 means no evidence. Writes one "prob: " line per combined token to std::cout.
  float ProcessMail(std::istream& message);

  // The training data file. A save replaces the file only once the new content is complete;
  // a load that cannot open the file leaves the engine as it was.
  void SaveTrainingData(const std::string& path);
  void LoadTrainingData(const std::string& path);

  // Trains in one call from two record files (one message per CR-ended record).
  void Train(const std::string& spamPath, const std::string& nonSpamPath);

 private:
  // The inspection functions of quastor_inspection.h read the engine.
  friend struct QuastorEngineAccess;

  std::shared_ptr<FilterEngine> engine_;
};

#endif  // QUASTOR_H
