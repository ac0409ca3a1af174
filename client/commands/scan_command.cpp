#include <iostream>
#include <optional>

#include "addin_settings.h"
#include "commands.h"
#include "connected_run.h"
#include "console.h"
#include "corvane_events.h"
#include "first_run.h"
#include "folder_counts.h"
#include "scan_history.h"
#include "scan_progress.h"
#include "summaries.h"
#include "platform/terminal_text.h"

int RunScan(const CommandEvents& events) {
  const std::unique_ptr<MailClient> client = ConnectMailClient(events);
  if (!client) return 1;
  const ComPtr<CommandBarButtonObject> button = FindCorvaneButton(*client, kScanButton);
  if (!button) return 1;
  if (TakeQuitRequest()) {
    Report("asked to quit before the scan began; nothing was scanned");
    return 0;
  }

  const std::optional<AddinSettings> read = SettingsAfterConnection(*client);
  if (!read) return 1;
  const AddinSettings& settings = *read;
  ScanOutcome outcome;
  outcome.spamPath = settings.spamFolder;
  // Held until the scan is in the history too, so that two scans' records never race.
  const RunGuard guard;
  if (!guard.MayRun()) {
    client->Stop();
    return 1;
  }
  // A store out of reach stops the scan at the first call that meets it, counts included: a
  // count that failed before the scan leaves the scan unmade.
  std::string failedAfter;
  {
    const FolderCounter counter(client->Session());
    outcome.inboxBefore = counter.Inbox();
    outcome.storeFailure = counter.StoreFailure();
    if (outcome.spamPath && outcome.storeFailure.empty()) {
      outcome.spamBefore = counter.Folder(*outcome.spamPath);
      outcome.storeFailure = counter.StoreFailure();
    }
    if (outcome.storeFailure.empty()) {
      const ScanProgress progress(
          events,
          outcome.inboxBefore ? std::optional<long>(outcome.inboxBefore->unread) : std::nullopt,
          outcome.spamPath);
      button->Click();
      if (outcome.spamPath) outcome.spamAfter = counter.Folder(*outcome.spamPath);
      failedAfter = counter.StoreFailure();
    }
  }
  // Every error of the command counts, also those of the add-in's connection (training data
  // it could not load, say); the moves are those the add-in reported, this process's own.
  CollectScanEvents(events, ScanMarks{}, &outcome);
  if (outcome.storeFailure.empty()) outcome.storeFailure = failedAfter;
  const bool quit = TakeQuitRequest();
  client->Stop();

  std::cout.flush();
  std::cerr << TerminalText(ScanSummary(outcome)) << std::endl;
  RememberScan(outcome, Report);
  if (quit) {
    Report("asked to quit during the scan; stopped after the message in hand");
    return kExitInterrupted;
  }
  return ScanSucceeded(outcome) ? 0 : 1;
}
