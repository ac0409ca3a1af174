#include "training_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "corvane_events.h"
#include "folder_counts.h"

namespace {

// What tells whether a file was written anew: a save writes a new file and renames it into
// place, so its inode changes (and so does its time).
struct FileIdentity {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{};
  off_t size = 0;

  friend bool operator==(const FileIdentity& a, const FileIdentity& b) {
    return a.exists == b.exists && a.device == b.device && a.inode == b.inode &&
           a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec &&
           a.size == b.size;
  }
};

// Whether a new file can be made beside `path`, as a save does.
bool DirectoryTakesFiles(const std::optional<std::string>& path) {
  if (!path) return false;
  const std::filesystem::path directory = std::filesystem::path(*path).parent_path();
  return ::access(directory.empty() ? "." : directory.c_str(), W_OK | X_OK) == 0;
}

FileIdentity IdentityOf(const std::optional<std::string>& path) {
  struct stat status {};
  if (!path || ::stat(path->c_str(), &status) != 0) return {};
  return FileIdentity{true, status.st_dev, status.st_ino, status.st_mtim, status.st_size};
}

}  // namespace

TrainingOutcome ClickTrainButton(MailClient& client, CommandBarButtonObject& trainButton,
                                 const CommandEvents& events, const AddinSettings& settings) {
  TrainingOutcome outcome;
  outcome.trainingFile = settings.trainingFile;
  {
    const FolderCounter counter(client.Session());
    // A count the store failed is no missing folder: the add-in will hear the same.
    const auto count = [&](const std::string& path) {
      std::optional<FolderCount> counted = counter.Folder(path);
      if (!counter.StoreFailure().empty()) {
        if (outcome.storeFailure.empty()) outcome.storeFailure = counter.StoreFailure();
      } else if (!counted) {
        outcome.missingFolders.push_back(path);
      }
      return counted;
    };
    for (const std::string& path : settings.nonSpamFolders) {
      if (std::optional<FolderCount> counted = count(path)) outcome.nonSpam.push_back(*counted);
    }
    if (settings.spamFolder) outcome.spam = count(*settings.spamFolder);
  }
  const FileIdentity before = IdentityOf(settings.trainingFile);
  const std::size_t errorsBefore = events.ErrorCount();
  const long leftOutBefore = events.Notes(kEventUnreadLeftOut);
  const long savedBefore = events.Notes(kEventTrainingSaved);
  trainButton.Click();
  const FileIdentity after = IdentityOf(settings.trainingFile);
  for (const EventRecord& record : events.ErrorsSince(errorsBefore)) {
    if (record.eventId == kEventStoreUnreachable) {
      if (outcome.storeFailure.empty()) outcome.storeFailure = record.text;
      continue;
    }
    (record.eventId == kEventMessageUnreadable ? outcome.unreadable : outcome.errors)
        .push_back(record.text);
  }
  outcome.leftOut = events.NoteTexts(kEventUnreadLeftOut, leftOutBefore);
  // A refused run keeps the previous file; whatever changed it was not this run.
  outcome.saved =
      after.exists && !(after == before) && outcome.errors.empty() && outcome.storeFailure.empty();
  outcome.writable = DirectoryTakesFiles(settings.trainingFile);
  // What was trained is what the add-in says it trained: messages left out or unread are not.
  for (const std::string& text : events.NoteTexts(kEventTrainingSaved, savedBefore)) {
    long nonSpam = 0;
    long spam = 0;
    if (std::sscanf(text.c_str(), "%ld nonspam and %ld spam", &nonSpam, &spam) == 2) {
      outcome.trainedNonSpam = nonSpam;
      outcome.trainedSpam = spam;
    }
  }
  return outcome;
}

bool TrainingSucceeded(const TrainingOutcome& outcome) {
  return outcome.saved && outcome.unreadable.empty();
}
