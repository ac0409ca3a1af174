/*
 * Stays connected and fires the add-in's NewMail event when the watcher sees mail, until a quit
 * message ends the loop. Each firing is treated as a scan: folders are counted around it, the
 * errors it raised are sorted, a record goes to the history and problems become warnings that do
 * not stop the watching. Starting the watcher comes before the check for mail already waiting, and
 * on the way out the watcher stops before the client.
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
#include "inbox_watcher.h"
#include "maildir_names.h"
#include "platform/mapi_profiles.h"
#include "platform/message_queue.h"
#include "scan_history.h"
#include "summaries.h"

namespace {

// Tells on standard error what kept the scan after a NewMail from running, or moving every
// message it meant to: the add-in's errors since `mark`, or else a spam folder that is gone.
void WarnAboutScan(const CommandEvents& events, std::size_t mark, const MailClient& client) {
  // Sorted by event as in RunScan. Errors that kept a scan from running take precedence over
  // failed moves, and only the first text of the chosen kind is quoted, to keep the warning to one
  // line.
  std::vector<std::string> notRun;
  std::vector<std::string> failedMoves;
  for (const EventRecord& record : events.ErrorsSince(mark)) {
    (record.eventId == kEventMoveFailed ? failedMoves : notRun).push_back(record.text);
  }
  if (!notRun.empty()) {
    Report("warning: a scan could not run: " + notRun.front() + "; still watching");
  } else if (!failedMoves.empty()) {
    Report("warning: " + std::to_string(failedMoves.size()) +
           (failedMoves.size() == 1 ? " message" : " messages") + " could not be moved (" +
           MoveFailureReason(failedMoves.front()) + "); still watching");
  } else {
    // With no error recorded, the scan may still have had nowhere to move mail. The settings and
    // the folder are checked here so that this does not pass in silence.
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

int RunWatch(const CommandEvents& events) {
  const std::unique_ptr<MailClient> client = ConnectMailClient(events);
  if (!client) return 1;
  // Without an add-in nothing would handle the event, so the command ends instead of watching to
  // no effect.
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

  long newMailEvents = 0;
  // Captures the locals of RunWatch by reference, so it must not be called after they are gone;
  // the watcher that holds it is declared later and destroyed earlier.
  const auto fireNewMail = [&] {
    ++newMailEvents;
    // Taken anew for each event so that errors of an earlier one are not reported again.
    const std::size_t mark = events.ErrorCount();
    // The counts kept for `corvane stats`, as a scan's.
    ScanOutcome outcome;
    std::string ignored;
    // Read again for each event, so a changed spam folder applies without a restart. A failure is
    // not reported here; WarnAboutScan reads the settings too and reports it if no recorded error
    // comes first.
    const std::optional<AddinSettings> settings = ReadAddinSettings(&ignored);
    if (settings) outcome.spamPath = settings->spamFolder;
    const FolderCounter counter(client->Session());
    outcome.inboxBefore = counter.Inbox();
    if (outcome.spamPath) outcome.spamBefore = counter.Folder(*outcome.spamPath);
    client->Application().FireNewMail();
    if (outcome.spamPath) outcome.spamAfter = counter.Folder(*outcome.spamPath);
    for (const EventRecord& record : events.ErrorsSince(mark)) {
      (record.eventId == kEventMoveFailed ? outcome.failedMoves : outcome.notRun)
          .push_back(record.text);
    }
    // A history that cannot be written is only a warning, and watching goes on.
    RememberScan(outcome, [](const std::string& why) { Report("warning: " + why); });
    WarnAboutScan(events, mark, *client);
  };
  InboxWatcher watcher(profile->maildir, kNewMailQuietPeriod, kNewMailLongestDelay, fireNewMail,
                       [](const std::string& why) {
                         // A watcher failure ends the command: the quit message makes GetMessage
                         // return 0, and its code 1 becomes the exit status.
                         Report(why);
                         PostQuitMessage(1);
                       });
  std::string error;
  // Started before the look for unread mail below, so that mail arriving between the two steps is
  // not missed.
  if (!watcher.Start(&error)) {
    Report(error);
    return 1;
  }
  Report("watching " + profile->maildir + " for new mail; stop with Ctrl-C or SIGTERM");
  // Only a hint depends on this read, so a failure is passed over.
  if (const std::optional<AddinSettings> settings = ReadAddinSettings(&error);
      settings && NeedsFirstTraining(*settings)) {
    Report(FirstTrainingHint(*settings));
  }
  // Unread mail that came, or was taken into cur/, while nobody was watching.
  if (HasUnreadMail(profile->maildir)) fireNewMail();

  MSG message{};
  BOOL got = 0;
  while ((got = GetMessage(&message, nullptr, 0, 0)) > 0) {
    TranslateMessage(&message);
    DispatchMessage(&message);
  }
  // GetMessage returns 0 for a quit message, whose wParam carries the exit code, and -1 for an
  // error, which gives status 1.
  const int status = got == 0 ? static_cast<int>(message.wParam) : 1;
  // Stopped first so that no further event is fired into a client that is shutting down.
  watcher.Stop();
  client->Stop();
  Report("stopped watching after " + std::to_string(newMailEvents) +
         (newMailEvents == 1 ? " new-mail event" : " new-mail events"));
  return status;
}
