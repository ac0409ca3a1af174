/*
 * Retrains during a watch when the folders the training comes from change. StartRetraining turns
 * the configured folders into Maildir directories and hands them to a watcher, whose callback,
 * Retrain, clicks the add-in's Train button as the train command does. None of the failures
 * handled here ends the watch: setup returns null and Retrain just returns. The client and the
 * events are borrowed, so both must outlive the watcher.
 */
#include "watch_retraining.h"

#include <chrono>
#include <filesystem>
#include <string_view>
#include <iostream>
#include <utility>
#include <vector>

#include "addin_settings.h"
#include "connected_run.h"
#include "console.h"
#include "folder_counts.h"
#include "summaries.h"
#include "training_run.h"
#include "platform/terminal_text.h"

namespace {

void Retrain(MailClient& client, const CommandEvents& events) {
  std::string error;
  // Read again for each retraining, so that it goes by the settings as they are now and not as
  // they were when the watch began.
  const std::optional<AddinSettings> settings = ReadAddinSettings(&error);
  if (!settings) {
    Report("warning: the training folders changed, but " + error + "; still watching");
    return;
  }
  const ComPtr<CommandBarButtonObject> button = FindCorvaneButton(client, kTrainButton);
  if (!button) return;
  // Held for this one retraining. When the guard refuses, the run is dropped here and not tried
  // again by this function.
  const RunGuard guard;
  if (!guard.MayRun()) return;
  const TrainingOutcome outcome = ClickTrainButton(client, *button.Get(), events, *settings);
  std::string summary = TrainSummary(outcome);
  constexpr std::string_view kTrainPrefix = "train: ";
  // TrainSummary opens with "train: ", which would sit oddly inside the line below. Without it a
  // cancelled run reads "watch: the training folders changed; not retrained: training cancelled;
  // ...".
  if (summary.starts_with(kTrainPrefix)) summary.erase(0, kTrainPrefix.size());
  std::cout.flush();
  std::cerr << TerminalText("watch: the training folders changed; " +
                            std::string(TrainingSucceeded(outcome) ? "retrained: "
                                                                   : "not retrained: ") +
                            summary)
            << std::endl;
}

}  // namespace

// Returns null when there is nothing to run: settings that cannot be read, a delay of 0, no folder
// to watch, or a watcher that does not start.
std::unique_ptr<TrainingFolderWatcher> StartRetraining(MailClient& client,
                                                       const CommandEvents& events,
                                                       const std::string& maildir,
                                                       std::optional<unsigned> delaySeconds) {
  std::string error;
  const std::optional<AddinSettings> settings = ReadAddinSettings(&error);
  if (!settings) {
    Report("warning: " + error + "; watching without retraining");
    return nullptr;
  }
  // A delay given by the caller wins even when it is 0, which turns retraining off whatever the
  // settings say.
  const std::chrono::seconds delay =
      delaySeconds ? std::chrono::seconds(*delaySeconds) : settings->retrainDelay;
  if (delay.count() == 0) return nullptr;
  const std::optional<FolderCount> inbox = FolderCounter(client.Session()).Inbox();
  std::vector<std::string> paths = settings->nonSpamFolders;
  if (settings->spamFolder) paths.push_back(*settings->spamFolder);
  std::vector<std::filesystem::path> folders;
  for (const std::string& path : paths) {
    // The Inbox's own path is needed to work out where in the Maildir a configured folder lies.
    const std::optional<std::filesystem::path> directory =
        inbox ? MaildirFolderDirectory(maildir, inbox->path, path) : std::nullopt;
    if (!directory) {
      Report("warning: the folder " + path + " is not watched for retraining (its name is not " +
             "a plain Maildir folder name)");
    } else if (std::error_code ignored; std::filesystem::is_directory(*directory / "cur", ignored)) {
      // Only a directory with a cur/ inside is watched. One without is left out with no warning,
      // and the error_code form keeps a failed lookup from throwing.
      folders.push_back(*directory);
    }
  }
  if (folders.empty()) return nullptr;  // nothing to learn from yet: the first training says so
  // The callback keeps references to `client` and `events`; RunWatch therefore resets the watcher
  // before it stops the client.
  auto watcher = std::make_unique<TrainingFolderWatcher>(
      std::move(folders), maildir, delay, [&client, &events] { Retrain(client, events); });
  if (!watcher->Start(&error)) {
    Report("warning: " + error + "; watching without retraining");
    return nullptr;
  }
  return watcher;
}
