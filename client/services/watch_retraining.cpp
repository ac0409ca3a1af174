/*
 * Sets up retraining for `watch` and carries it out. StartRetraining reads the settings, settles
 * the delay and hands the training folders to a directory watcher or, on IMAP, to a poller; both
 * call Retrain once the folders have been quiet. Retrain reads the settings afresh for each run,
 * while the list of watched folders and the delay stay as they were at the start.
 */
#include "watch_retraining.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <iostream>
#include <memory>
#include <utility>
#include <vector>

#include "addin_settings.h"
#include "connected_run.h"
#include "corvane_events.h"
#include "console.h"
#include "folder_counts.h"
#include "summaries.h"
#include "training_folder_poller.h"
#include "training_folder_watcher.h"
#include "training_run.h"
#include "platform/terminal_text.h"

namespace {

// Runs as the watcher's callback. An early return trains nothing but leaves the watcher in place,
// so a later change calls this again.
void Retrain(MailClient& client, const CommandEvents& events) {
  std::string error;
  const std::optional<AddinSettings> settings = ReadAddinSettings(&error);
  if (!settings) {
    Report("warning: the training folders changed, but " + error + "; still watching");
    return;
  }
  const ComPtr<CommandBarButtonObject> button = FindCorvaneButton(client, kTrainButton);
  if (!button) return;
  // `guard` lives to the end of the function, so the click and the reading of its events both
  // happen under the lock that ClickTrainButton asks its caller to hold.
  const RunGuard guard;
  if (!guard.MayRun()) return;
  const TrainingOutcome outcome = ClickTrainButton(client, *button.Get(), events, *settings);
  std::string summary = TrainSummary(outcome);
  // The line written below has its own beginning, so `train: ` is cut from the summary: `train: X`
  // is told as `retrained: X`.
  constexpr std::string_view kTrainPrefix = "train: ";
  if (summary.starts_with(kTrainPrefix)) summary.erase(0, kTrainPrefix.size());
  // Standard output is buffered apart from standard error; flushed first, its earlier lines come
  // before this one on a shared terminal.
  std::cout.flush();
  std::cerr << TerminalText(
                   "watch: the training folders changed; " +
                   std::string(TrainingSucceeded(outcome) ? "retrained: " : "not retrained: ") +
                   summary)
            << std::endl;
}

// Takes whole numbers from 1 to 59 only: "5" gives 5 s, while "0", "60", "5s" and an empty value
// give the usual 60 s. So does "-1", which strtoul turns into a huge number.
std::chrono::milliseconds TrainingPollInterval() {
  if (const char* seconds = std::getenv("CORVANE_TRAINING_POLL_SECONDS")) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(seconds, &end, 10);
    if (end != seconds && *end == '\0' && value > 0 && value < 60)
      return std::chrono::seconds(value);
  }
  return std::chrono::seconds(60);
}

// The Maildir's training folders, watched through their directories.
std::unique_ptr<TrainingWatcher> WatchMaildirFolders(MailClient& client,
                                                     const CommandEvents& events,
                                                     const std::string& maildir,
                                                     const std::vector<std::string>& paths,
                                                     std::chrono::seconds delay) {
  const std::optional<FolderCount> inbox = FolderCounter(client.Session()).Inbox();
  std::vector<std::filesystem::path> folders;
  for (const std::string& path : paths) {
    const std::optional<std::filesystem::path> directory =
        inbox ? MaildirFolderDirectory(maildir, inbox->path, path) : std::nullopt;
    if (!directory) {
      Report("warning: the folder " + path + " is not watched for retraining (its name is not " +
             "a plain Maildir folder name)");
    } else if (std::error_code ignored;
               std::filesystem::is_directory(*directory / "cur", ignored)) {
      // A folder without cur/ is passed over in silence. The error_code overload makes a path that
      // cannot be examined count as no directory, where the other one would throw.
      folders.push_back(*directory);
    }
  }
  if (folders.empty()) return nullptr;  // nothing to learn from yet: the first training says so
  // The Inbox of a Maildir++ mailbox is the Maildir itself, so `maildir` serves as the inbox
  // directory. The callback holds references to `client` and `events`, hence the rule that both
  // outlive the watcher.
  auto watcher = std::make_unique<TrainingFolderWatcher>(
      std::move(folders), maildir, delay, [&client, &events] { Retrain(client, events); });
  std::string error;
  if (!watcher->Start(&error)) {
    Report("warning: " + error + "; watching without retraining");
    return nullptr;
  }
  return watcher;
}

// The training folders of a store that can only be asked (IMAP), read now and then.
std::unique_ptr<TrainingWatcher> PollStoreFolders(MailClient& client, const CommandEvents& events,
                                                  const AddinSettings& settings,
                                                  const std::vector<std::string>& paths,
                                                  std::chrono::seconds delay) {
  // Shared, because the callback given to the poller goes on using the counter after this function
  // has returned.
  auto counter = std::make_shared<FolderCounter>(client.Session());
  const std::optional<FolderCount> inbox = counter->Inbox();
  std::vector<std::string> folders;
  for (const std::string& path : paths) {
    // A folder that cannot be counted now is left out of the poller's list, with no warning.
    if (counter->Folder(path)) folders.push_back(path);
  }
  if (folders.empty()) return nullptr;  // nothing to learn from yet: the first training says so
  auto poller = std::make_unique<TrainingFolderPoller>(
      std::move(folders), settings.spamFolder.value_or(""), inbox ? inbox->path : "",
      TrainingPollInterval(), delay,
      [counter](const std::string& path) { return counter->Folder(path); },
      [&events] { return events.Notes(kEventMessageMoved); },
      [&client, &events] { Retrain(client, events); });
  std::string error;
  if (!poller->Start(&error)) {
    Report("warning: " + error + "; watching without retraining");
    return nullptr;
  }
  return poller;
}

}  // namespace

std::unique_ptr<TrainingWatcher> StartRetraining(MailClient& client, const CommandEvents& events,
                                                 const MapiProfile& profile,
                                                 std::optional<unsigned> delaySeconds) {
  std::string error;
  const std::optional<AddinSettings> settings = ReadAddinSettings(&error);
  if (!settings) {
    Report("warning: " + error + "; watching without retraining");
    return nullptr;
  }
  // A delay given by the caller wins over the setting, even when it is 0: that turns retraining
  // off whatever the settings say.
  const std::chrono::seconds delay =
      delaySeconds ? std::chrono::seconds(*delaySeconds) : settings->retrainDelay;
  if (delay.count() == 0) return nullptr;
  std::vector<std::string> paths = settings->nonSpamFolders;
  if (settings->spamFolder) paths.push_back(*settings->spamFolder);
  // IMAP alone is polled; any other provider is taken to have a Maildir at `profile.maildir`.
  if (profile.provider == MapiProvider::kImap) {
    return PollStoreFolders(client, events, *settings, paths, delay);
  }
  return WatchMaildirFolders(client, events, profile.maildir, paths, delay);
}
