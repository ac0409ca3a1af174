#include <algorithm>
#include <ctime>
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
#include "summaries.h"

namespace {

// Keeps the scan's counts for `corvane stats`; a history that cannot be kept is told, and the
// scan's own result stands.
void RememberScan(const ScanOutcome& outcome) {
  ScanRecord record;
  record.time = static_cast<std::int64_t>(std::time(nullptr));
  record.unread = outcome.inboxBefore ? outcome.inboxBefore->unread : 0;
  if (outcome.spamBefore && outcome.spamAfter) {
    record.moved = std::max(0L, outcome.spamAfter->messages - outcome.spamBefore->messages);
  }
  record.failed = static_cast<long>(outcome.failedMoves.size());
  record.ran = ScanSucceeded(outcome) || !outcome.failedMoves.empty();
  std::string error;
  if (!AppendScanRecord(record, &error)) Report(error);
}

}  // namespace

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
  {
    const FolderCounter counter(client->Session());
    outcome.inboxBefore = counter.Inbox();
    if (outcome.spamPath) outcome.spamBefore = counter.Folder(*outcome.spamPath);
    button->Click();
    if (outcome.spamPath) outcome.spamAfter = counter.Folder(*outcome.spamPath);
  }
  // Every error of the command counts, also those of the add-in's connection (training data
  // it could not load, say).
  for (const EventRecord& record : events.ErrorsSince(0)) {
    (record.eventId == kEventMoveFailed ? outcome.failedMoves : outcome.notRun)
        .push_back(record.text);
  }
  outcome.leftInPlace = events.Notes(kEventMessageLeft);
  const bool quit = TakeQuitRequest();
  client->Stop();

  std::cout.flush();
  std::cerr << ScanSummary(outcome) << std::endl;
  RememberScan(outcome);
  if (quit) Report("asked to quit during the scan; stopped after it");
  return ScanSucceeded(outcome) ? 0 : 1;
}
