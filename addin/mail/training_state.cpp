// The training the add-in holds: loading it from the training file, and whether it is fit to
// filter with.
#include <cstring>
#include <string>

#include "event_report.h"
#include "training_state.h"

namespace {

// Any state other than kUnreadable gets the damaged-line wording, so callers must first rule out
// kAbsent and kWhole.
std::string DamagedText(const TrainingDataCheck& check, const std::string& file) {
  if (check.state == TrainingDataCheck::State::kUnreadable) {
    return "training data cannot be read: " + file + ": " + std::strerror(check.error);
  }
  return "training data damaged at line " + std::to_string(check.damagedLine) + " of " + file;
}

std::string JoinFolders(const std::list<std::string>& folders) {
  std::string joined;
  for (const std::string& folder : folders) joined += (joined.empty() ? "" : ", ") + folder;
  return joined;
}

}  // namespace

HeldTraining LoadTraining(Quastor& filter, const std::string& file) {
  // The false clears any earlier cancellation, so a run that reloads the file after a refusal is
  // judged by the file alone.
  HeldTraining held{LoadCheckedTrainingData(filter, file), false};
  if (held.check.state == TrainingDataCheck::State::kDamaged ||
      held.check.state == TrainingDataCheck::State::kUnreadable) {
    ReportAddinEvent(EVENTLOG_ERROR_TYPE, kEventTrainingDataDamaged, DamagedText(held.check, file));
  }
  return held;
}

std::string WhyTrainingUnfit(const HeldTraining& held, const settings::Values& settings) {
  // Starts with "; run" so that it can be appended straight to a reason.
  const std::string fileSpam = "; run `corvane train` after filing spam in " + settings.spamFolder;
  // Tested before the state: a cancelled RunTraining sets only this flag, and `check` may still
  // say kWhole with counts from the training before it.
  if (held.cancelled) {
    return "the last training run was cancelled before it finished; run `corvane train` again";
  }
  switch (held.check.state) {
    case TrainingDataCheck::State::kAbsent:
      return "no training data at " + settings.trainingFile + fileSpam;
    case TrainingDataCheck::State::kUnreadable:
    case TrainingDataCheck::State::kDamaged:
      return DamagedText(held.check, settings.trainingFile) + fileSpam;
    case TrainingDataCheck::State::kWhole:
      break;
  }
  // A bare phrase, unlike fileSpam, so that it fits after both " and " and "after filing ";
  // folders A and B read "A, B".
  const std::string fileNonSpam =
      "mail that is not spam in " + JoinFolders(settings.nonSpamFolders);
  // Must precede the single-side tests, or the spam one would return first and leave the nonspam
  // side unmentioned.
  if (held.check.spamMessages == 0 && held.check.nonSpamMessages == 0) {
    return "the training holds no spam and no nonspam messages" + fileSpam + " and " + fileNonSpam;
  }
  if (held.check.spamMessages == 0) return "the training holds no spam messages" + fileSpam;
  if (held.check.nonSpamMessages == 0) {
    return "the training holds no nonspam messages; run `corvane train` after filing " +
           fileNonSpam;
  }
  return std::string();
}
