/*
 * Keeps a mail client connected and has its add-in scan whenever the Inbox watcher tells of new
 * mail, until a quit message ends the message loop. Each event runs the same sequence: take the
 * run guard, count the folders, fire NewMail, count again, then record the scan and warn of what
 * went wrong. A second watcher may retrain when the training folders change, and is told when a
 * scan begins and ends. A scan that fails is reported and the watch goes on; only setup failures,
 * a failed watcher or the loop's end stop it.
 */
#include <chrono>
#include <filesystem>
#include <optional>

#include "addin_settings.h"
#include "commands.h"
#include "connected_run.h"
#include "console.h"
#include "corvane_events.h"
#include "first_run.h"
#include "folder_counts.h"
#include "new_mail_watcher.h"
#include "platform/mapi_profiles.h"
#include "platform/message_queue.h"
#include "scan_history.h"
#include "run_lock.h"
#include "summaries.h"
#include "unreadable_messages.h"
#include "watch_retraining.h"

namespace {

// Tells on standard error what kept the scan after a NewMail from running, or moving or reading
// every message it meant to: the add-in's errors, or else a spam folder that is gone.
void WarnAboutScan(const ScanOutcome& outcome, const MailClient& client) {
  // One warning at most for each scan, the widest cause first: a store failure explains failed
  // moves too, so those are not listed as well.
  const std::vector<std::string>& notRun = outcome.notRun;
  const std::vector<std::string>& failedMoves = outcome.failedMoves;
  if (!outcome.storeFailure.empty()) {
    Report("warning: a scan stopped: " + outcome.storeFailure + " Still watching.");
  } else if (!notRun.empty()) {
    Report("warning: a scan could not run: " + notRun.front() + "; still watching");
  } else if (!failedMoves.empty()) {
    // Only the first failure's reason is given, beside the number of all of them.
    Report("warning: " + std::to_string(failedMoves.size()) +
           (failedMoves.size() == 1 ? " message" : " messages") + " could not be moved (" +
           MoveFailureReason(failedMoves.front()) + "); still watching");
  } else if (!outcome.unreadable.empty()) {
    Report("warning: " + UnreadableSummary(outcome.unreadable) + "; still watching");
  } else {
    // Nothing was reported, so the settings are read afresh and the spam folder looked up. When it
    // is found the scan counts as sound and nothing is written.
    std::string error;
    const std::optional<AddinSettings> settings = ReadAddinSettings(&error);
    if (!settings) {
      Report("warning: " + error + "; still watching");
    } else if (!settings->spamFolder) {
      Report("warning: a scan could not run: no spam folder is set; still watching");
    } else if (!FolderCounter(client.Session()).Folder(*settings->spamFolder)) {
      Report("warning: a scan could not run: the spam folder " + *settings->spamFolder +
             " does not exist; still watching");
    }
  }
}

}  // namespace

int RunWatch(const CommandEvents& events, std::optional<unsigned> retrainDelay) {
  const std::unique_ptr<MailClient> client = ConnectMailClient(events);
  if (!client) return 1;
  // Firing NewMail does its work through the add-ins, so without one the watch would run and do
  // nothing.
  if (client->Addins().Addins().empty()) {
    Report("no add-in is connected, so there is nothing to do when mail arrives");
    return 1;
  }
  const std::optional<std::string> profileName = GetDefaultProfile();
  const std::optional<MapiProfile> profile = profileName ? ReadProfile(*profileName) : std::nullopt;
  if (!profile) {
    Report(WithDatabaseError("cannot read the default mail profile"));
    return 1;
  }
  // Two watches would scan each new mail twice and each tell of the other's moves.
  std::string lockError;
  bool watchedElsewhere = false;
  // The lock is held until the function returns. Only another watch holding it ends the command;
  // any other failure to take it is a warning, and the watch runs unlocked.
  const std::unique_ptr<ProfileLock> watchLock =
      ProfileLock::ForWatch(*profileName, &lockError, &watchedElsewhere);
  if (!watchLock) {
    if (watchedElsewhere) {
      client->Stop();
      Report(lockError);
      return 1;
    }
    Report("warning: " + lockError + "; watching without the lock");
  }

  long newMailEvents = 0;
  // Declared ahead of the lambda, which captures it by reference, and filled in later. It stays
  // null when retraining is off, hence the tests before each use.
  std::unique_ptr<TrainingWatcher> retraining;
  const auto fireNewMail = [&] {
    // Counted before the guard is asked, so the closing message includes events whose scan was not
    // allowed to run.
    ++newMailEvents;
    // Only for the scan: waiting for mail holds no lock.
    const RunGuard guard;
    if (!guard.MayRun()) return;
    // Taken before the scan so that only what it adds to `events` is collected; the same `events`
    // serves the whole watch.
    const ScanMarks marks = MarkScan(events);
    // The counts kept for `corvane stats`, as a scan's.
    ScanOutcome outcome;
    std::string ignored;
    // Unreadable settings do not hold back the scan; they only leave the spam folder uncounted.
    const std::optional<AddinSettings> settings = ReadAddinSettings(&ignored);
    if (settings) outcome.spamPath = settings->spamFolder;
    const FolderCounter counter(client->Session());
    outcome.inboxBefore = counter.Inbox();
    if (outcome.spamPath) outcome.spamBefore = counter.Folder(*outcome.spamPath);
    const std::string failedBefore = counter.StoreFailure();  // before the scan's own record
    // The scan's own moves into the spam folder teach nothing new.
    if (retraining) retraining->BeginScan();
    client->Application().FireNewMail();
    if (retraining) retraining->EndScan();
    if (outcome.spamPath) outcome.spamAfter = counter.Folder(*outcome.spamPath);
    outcome.storeFailure = failedBefore;
    CollectScanEvents(events, marks, &outcome);
    // The earliest cause wins: a failure of the first counts, then one from the scan's events, and
    // the counter's later one only when neither gave any.
    if (outcome.storeFailure.empty()) outcome.storeFailure = counter.StoreFailure();
    RememberScan(outcome, [](const std::string& why) { Report("warning: " + why); });
    WarnAboutScan(outcome, *client);
  };
  std::string error;
  const std::unique_ptr<MailWatcher> watcher = WatchInbox(
      *profile, fireNewMail,
      [](const std::string& why) {
        Report(why);
        // A watcher that fails ends the loop below through the quit message, whose 1 becomes the
        // exit status.
        PostQuitMessage(1);
      },
      &error);
  if (!watcher || !watcher->Start(&error)) {
    Report(error);
    return 1;
  }
  // Started once the Inbox watcher runs; a null result means watching goes on without retraining.
  retraining = StartRetraining(*client, events, *profile, retrainDelay);
  Report("watching " + StorePlace(*profile) + " for new mail; stop with Ctrl-C or SIGTERM");
  if (const std::optional<AddinSettings> settings = ReadAddinSettings(&error);
      settings && NeedsFirstTraining(*settings)) {
    Report(FirstTrainingHint(*settings));
  }
  // Unread mail that came, or was taken into cur/, while nobody was watching.
  if (MayHaveUnreadMail(*profile)) fireNewMail();

  MSG message{};
  BOOL got = 0;
  // GetMessage gives 0 for a quit message and -1 for an error. Comparing with > 0 ends the loop on
  // both, where a plain truth test would spin on -1.
  while ((got = GetMessage(&message, nullptr, 0, 0)) > 0) {
    TranslateMessage(&message);
    DispatchMessage(&message);
  }
  // After a quit message the status is the value it carried; after an error it is 1.
  const int status = got == 0 ? static_cast<int>(message.wParam) : 1;
  // Both watchers go before the client, as their callbacks use it.
  watcher->Stop();
  retraining.reset();
  client->Stop();
  Report("stopped watching after " + std::to_string(newMailEvents) +
         (newMailEvents == 1 ? " new-mail event" : " new-mail events"));
  return status;
}
