/*
 * Words the outcome of a scan or a training run as one line, and gathers a scan's outcome from
 * recorded events. MarkScan must run before the scan: CollectScanEvents takes only what was
 * recorded after its marks into the ScanOutcome that ScanSummary words and ScanSucceeded judges.
 * TrainSummary stands apart and works on a TrainingOutcome. In both summaries the order of the
 * checks decides which reason is told when several hold.
 */
#include "summaries.h"

#include <algorithm>

#include "command_events.h"
#include "corvane_events.h"
#include "unreadable_messages.h"

namespace {

// Exactly 1 takes the singular: "1 unread message", but "0 unread messages".
std::string Messages(long count, const char* kind = "") {
  std::string text = std::to_string(count) + " ";
  if (*kind != '\0') text += std::string(kind) + " ";
  return text + (count == 1 ? "message" : "messages");
}

// "A", "A and B", "A, B and C".
std::string Enumeration(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
    text += items[i];
  }
  return text;
}

}  // namespace

std::string MoveFailureReason(const std::string& text) {
  // The last ": " counts, so that colons earlier in the text, as in a folder's name, stay out of
  // the reason.
  const std::size_t colon = text.rfind(": ");
  return colon == std::string::npos ? text : text.substr(colon + 2);
}

ScanMarks MarkScan(const CommandEvents& events) {
  return ScanMarks{events.ErrorCount(), events.Notes(kEventMessageMoved),
                   events.Notes(kEventMessageLeft)};
}

void CollectScanEvents(const CommandEvents& events, const ScanMarks& marks, ScanOutcome* outcome) {
  for (const EventRecord& record : events.ErrorsSince(marks.errors)) {
    if (record.eventId == kEventStoreUnreachable) {
      // The first store failure is the one told; later ones are dropped here and do not reach the
      // lists below.
      if (outcome->storeFailure.empty()) outcome->storeFailure = record.text;
      continue;
    }
    // An error with an id not named here goes to notRun, and one such entry makes ScanSummary say
    // that the scan did not run, unless the store failed.
    std::vector<std::string>& list = record.eventId == kEventMoveFailed ? outcome->failedMoves
                                     : record.eventId == kEventMessageUnreadable
                                         ? outcome->unreadable
                                         : outcome->notRun;
    list.push_back(record.text);
  }
  // The notes are running totals: 12 now and 10 at the mark make 2 for this scan. These counts are
  // overwritten, while the lists above are appended to, so collecting twice into one outcome would
  // repeat its errors.
  outcome->moved = events.Notes(kEventMessageMoved) - marks.moved;
  outcome->leftInPlace = events.Notes(kEventMessageLeft) - marks.left;
}

std::string ScanSummary(const ScanOutcome& outcome) {
  std::string line = "scan: ";
  // A store failure explains counts that are absent, so the checks below then do not blame the
  // Inbox or the spam folder for them.
  const bool stopped = !outcome.storeFailure.empty();
  if (outcome.inboxBefore) {
    line += Messages(outcome.inboxBefore->unread, "unread") + " in " + outcome.inboxBefore->path;
  } else if (!stopped) {
    line += "the Inbox could not be opened";
  }
  if (!outcome.spamPath) return line + "; no spam folder is set";
  if (!stopped && (!outcome.spamBefore || !outcome.spamAfter)) {
    return line + "; the spam folder " + *outcome.spamPath + " does not exist";
  }
  // Why is on the lines above, as the event log listener wrote the add-in's errors.
  if (!stopped && !outcome.notRun.empty()) return line + "; the scan did not run";
  // Nothing follows "scan: " yet when the store failed before the Inbox was counted; the comma is
  // left out then.
  line += std::string(line == "scan: " ? "" : ", ") + std::to_string(outcome.moved) + " moved to " +
          *outcome.spamPath;
  if (!outcome.failedMoves.empty()) {
    std::vector<std::string> reasons;
    for (const std::string& text : outcome.failedMoves) {
      std::string reason = MoveFailureReason(text);
      // Each reason is told once, in the order met, while the count covers every failure: two
      // texts ending in "No space left on device" and one in "Permission denied" give "3 could not
      // be moved (No space left on device; Permission denied)".
      if (std::find(reasons.begin(), reasons.end(), reason) == reasons.end()) {
        reasons.push_back(std::move(reason));
      }
    }
    line += ", " + std::to_string(outcome.failedMoves.size()) + " could not be moved (";
    for (std::size_t i = 0; i < reasons.size(); ++i) line += (i > 0 ? "; " : "") + reasons[i];
    line += ")";
  }
  if (!outcome.unreadable.empty()) line += ", " + UnreadableSummary(outcome.unreadable);
  if (outcome.leftInPlace > 0) {
    line +=
        ", " + std::to_string(outcome.leftInPlace) + " left in place (read or deleted meanwhile)";
  }
  if (stopped) line += "; the scan stopped: " + outcome.storeFailure;
  return line;
}

bool ScanSucceeded(const ScanOutcome& outcome) {
  // Messages left in place are no failure, and neither is a scan that moved nothing.
  return outcome.inboxBefore && outcome.spamPath && outcome.spamBefore && outcome.spamAfter &&
         outcome.notRun.empty() && outcome.failedMoves.empty() && outcome.unreadable.empty() &&
         outcome.storeFailure.empty();
}

std::string TrainSummary(const TrainingOutcome& outcome) {
  const std::string file = outcome.trainingFile.value_or("(none set)");
  // The first reason that holds is told: a store failure, the add-in's errors, missing folders, a
  // file that cannot be written. With none of them the run counts as cancelled.
  if (!outcome.saved) {
    if (!outcome.storeFailure.empty()) {
      return "train: nothing trained, the training data file " + file +
             " is unchanged; the training stopped: " + outcome.storeFailure;
    }
    // The add-in's reasons are on the lines above, as the event log listener wrote them.
    if (!outcome.errors.empty()) {
      const std::string unreadable = UnreadableSummary(outcome.unreadable);
      return "train: nothing trained" + (unreadable.empty() ? "" : ", " + unreadable) +
             "; the training data file " + file + " is unchanged";
    }
    if (!outcome.missingFolders.empty()) {
      return "train: nothing trained: " +
             std::string(outcome.missingFolders.size() == 1 ? "the folder " : "the folders ") +
             Enumeration(outcome.missingFolders) + " cannot be opened; the training data file " +
             file + " is unchanged";
    }
    if (!outcome.writable) {
      return "train: the training data file " + file +
             " cannot be written (its directory is missing or read-only); nothing was saved";
    }
    return "train: training cancelled; the training data file " + file + " is unchanged";
  }
  // This sum is only the fallback for when trainedNonSpam is absent.
  long nonSpam = 0;
  std::vector<std::string> sources;
  for (const FolderCount& folder : outcome.nonSpam) {
    nonSpam += folder.messages;
    // A single folder needs no count of its own, as the total says it. Two give "1500 nonspam
    // messages from A (1000) and B (500)".
    sources.push_back(outcome.nonSpam.size() == 1
                          ? folder.path
                          : folder.path + " (" + std::to_string(folder.messages) + ")");
  }
  // What the file holds is what was trained; the folders' counts include what was not.
  std::string line = "train: " + Messages(outcome.trainedNonSpam.value_or(nonSpam), "nonspam");
  if (!sources.empty()) line += " from " + Enumeration(sources);
  if (outcome.spam) {
    line += " and " + Messages(outcome.trainedSpam.value_or(outcome.spam->messages), "spam") +
            " from " + outcome.spam->path;
  }
  line += " trained";
  for (const std::string& note : outcome.leftOut) line += "; " + note;
  if (!outcome.unreadable.empty()) line += "; " + UnreadableSummary(outcome.unreadable);
  return line + "; training data saved to " + file;
}
