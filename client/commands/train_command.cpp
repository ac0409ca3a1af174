#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>

#include "addin_settings.h"
#include "commands.h"
#include "connected_run.h"
#include "console.h"
#include "corvane_events.h"
#include "first_run.h"
#include "folder_counts.h"
#include "summaries.h"
#include "platform/terminal_text.h"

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

int RunTrain(const CommandEvents& events) {
  const std::unique_ptr<MailClient> client = ConnectMailClient(events);
  if (!client) return 1;
  const ComPtr<CommandBarButtonObject> button = FindCorvaneButton(*client, kTrainButton);
  if (!button) return 1;
  if (TakeQuitRequest()) {
    Report("asked to quit before training began; nothing was trained");
    return 0;
  }

  const std::optional<AddinSettings> read = SettingsAfterConnection(*client);
  if (!read) return 1;
  const AddinSettings& settings = *read;
  TrainingOutcome outcome;
  outcome.trainingFile = settings.trainingFile;
  const RunGuard guard;
  if (!guard.MayRun()) {
    client->Stop();
    return 1;
  }
  {
    const FolderCounter counter(client->Session());
    for (const std::string& path : settings.nonSpamFolders) {
      if (std::optional<FolderCount> count = counter.Folder(path)) {
        outcome.nonSpam.push_back(std::move(*count));
      } else {
        outcome.missingFolders.push_back(path);
      }
    }
    if (settings.spamFolder) {
      outcome.spam = counter.Folder(*settings.spamFolder);
      if (!outcome.spam) outcome.missingFolders.push_back(*settings.spamFolder);
    }
  }
  const FileIdentity before = IdentityOf(settings.trainingFile);
  const std::size_t errorsBefore = events.ErrorCount();
  button->Click();
  const FileIdentity after = IdentityOf(settings.trainingFile);
  for (const EventRecord& record : events.ErrorsSince(errorsBefore)) {
    (record.eventId == kEventMessageUnreadable ? outcome.unreadable : outcome.errors)
        .push_back(record.text);
  }
  outcome.leftOut = events.NoteTexts(kEventUnreadLeftOut);
  // A refused run keeps the previous file; whatever changed it was not this run.
  outcome.saved = after.exists && !(after == before) && outcome.errors.empty();
  outcome.writable = DirectoryTakesFiles(settings.trainingFile);
  // What was trained is what the add-in says it trained: messages left out or unread are not.
  for (const std::string& text : events.NoteTexts(kEventTrainingSaved)) {
    long nonSpam = 0;
    long spam = 0;
    if (std::sscanf(text.c_str(), "%ld nonspam and %ld spam", &nonSpam, &spam) == 2) {
      outcome.trainedNonSpam = nonSpam;
      outcome.trainedSpam = spam;
    }
  }
  const bool quit = TakeQuitRequest();
  client->Stop();

  std::cout.flush();
  std::cerr << TerminalText(TrainSummary(outcome)) << std::endl;
  if (quit) Report("asked to quit during training; stopped after it");
  return outcome.saved && outcome.unreadable.empty() ? 0 : 1;
}
