// The training the add-in holds: loading it from the training file, and whether it is fit to
// filter with.
#include <cstring>
#include <string>

#include "event_report.h"
#include "vodiv_erezi.h"

namespace {

// Words a bad file once for both the event log and WhyTrainingUnfit. States other than kUnreadable
// are told as damage at a line, so call it only for kUnreadable or kDamaged.
std::string DamagedText(const TrainingDataCheck& check, const std::string& file) {
  if (check.state == TrainingDataCheck::State::kUnreadable) {
    return "training data cannot be read: " + file + ": " + std::strerror(check.error);
  }
  return "training data damaged at line " + std::to_string(check.damagedLine) + " of " + file;
}

std::string JoinFolders(const std::list<std::string>& folders) {
  std::string joined;
  // The separator goes in front of a name once something is joined: "A" and "B" give "A, B", and
  // an empty list gives "".
  for (const std::string& folder : folders) joined += (joined.empty() ? "" : ", ") + folder;
  return joined;
}

}  // namespace

void VodivErezi::LoadTraining() {
  m_training = LoadCheckedTrainingData(m_filter, m_strTrainingFile);
  // WhyTrainingUnfit tests this mark before the loaded state, so left set it would hide the result
  // of this load.
  m_bTrainingCancelled = false;
  // An absent file raises no event; only WhyTrainingUnfit tells of it.
  if (m_training.state == TrainingDataCheck::State::kDamaged ||
      m_training.state == TrainingDataCheck::State::kUnreadable) {
    ReportAddinEvent(EVENTLOG_ERROR_TYPE, kEventTrainingDataDamaged,
                     DamagedText(m_training, m_strTrainingFile));
  }
}

// Returns an empty string when the training is fit to filter with, otherwise the reason and the
// remedy.
std::string VodivErezi::WhyTrainingUnfit() const {
  const std::string fileSpam = "; run `corvane train` after filing spam in " + m_strSpamFolder;
  if (m_bTrainingCancelled) {
    return "the last training run was cancelled before it finished; run `corvane train` again";
  }
  switch (m_training.state) {
    case TrainingDataCheck::State::kAbsent:
      return "no training data at " + m_strTrainingFile + fileSpam;
    case TrainingDataCheck::State::kUnreadable:
    case TrainingDataCheck::State::kDamaged:
      return DamagedText(m_training, m_strTrainingFile) + fileSpam;
    // A whole file can still lack messages of one kind, so the counts are checked below.
    case TrainingDataCheck::State::kWhole:
      break;
  }
  const std::string fileNonSpam = "mail that is not spam in " + JoinFolders(m_nonSpamFolders);
  // Tested before the single counts; otherwise training with neither kind would be told only to
  // file spam.
  if (m_training.spamMessages == 0 && m_training.nonSpamMessages == 0) {
    return "the training holds no spam and no nonspam messages" + fileSpam + " and " + fileNonSpam;
  }
  if (m_training.spamMessages == 0) return "the training holds no spam messages" + fileSpam;
  if (m_training.nonSpamMessages == 0) {
    return "the training holds no nonspam messages; run `corvane train` after filing " +
           fileNonSpam;
  }
  return std::string();
}
