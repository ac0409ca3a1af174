// The one line each of `scan` and `train` writes when done, saying what happened.
#ifndef CLIENT_COMMANDS_SUMMARIES_H
#define CLIENT_COMMANDS_SUMMARIES_H

#include <optional>
#include <string>
#include <vector>

#include "folder_counts.h"

struct ScanOutcome {
  std::optional<FolderCount> inboxBefore;  // the Inbox as counted before the scan
  std::optional<std::string> spamPath;     // the spam folder set, if any
  std::optional<FolderCount> spamBefore;   // the spam folder before and after the scan;
  std::optional<FolderCount> spamAfter;    // nothing when it could not be counted
  long moved = 0;                          // the moves the add-in reported, this scan's own
  std::vector<std::string> notRun;         // the add-in's errors other than those below
  std::vector<std::string> failedMoves;    // the add-in's failed moves, each ending in ": why"
  std::vector<std::string> unreadable;     // messages that could not be read, each ": why"
  long leftInPlace = 0;                    // messages read or deleted before their move
  // The store's own sentence, naming its account, when the store could not be reached in
  // the middle of the scan (the add-in's record, or a count that failed on it); the scan
  // stopped there.
  std::string storeFailure;
};

// The parts of a scan's or a watch's outcome, from the add-in's records in `events`: the
// errors after the first `errorMark` and the moves and messages left after the first
// `movedMark` and `leftMark` of them (ScanMarks).
class CommandEvents;
struct ScanMarks {
  std::size_t errors = 0;
  long moved = 0;
  long left = 0;
};
ScanMarks MarkScan(const CommandEvents& events);
void CollectScanEvents(const CommandEvents& events, const ScanMarks& marks, ScanOutcome* outcome);

// "scan: 120 unread messages in Mailbox/Inbox, 17 moved to Mailbox/Corvane", followed by
// ", 2 could not be moved (No space left on device)", ", 1 could not be read (Permission
// denied)" and ", 1 left in place (read or deleted meanwhile)" when there were such; or why
// nothing was scanned. A store out of reach ends the line with "; the scan stopped: " and its
// sentence, after what was moved before (a count that failed with it is no missing folder).
std::string ScanSummary(const ScanOutcome& outcome);

// Whether the scan ran, read every message and moved every message it meant to: the Inbox and
// the spam folder were there, the add-in reported no error.
bool ScanSucceeded(const ScanOutcome& outcome);

// The reason at the end of a failed move's text ("...: No space left on device"), or the whole
// text when it has no ": ".
std::string MoveFailureReason(const std::string& text);

struct TrainingOutcome {
  std::vector<FolderCount> nonSpam;         // the nonspam folders found, as counted before
  std::optional<FolderCount> spam;          // the spam folder, when found
  std::vector<std::string> missingFolders;  // configured folders that could not be opened
  std::optional<std::string> trainingFile;  // where the training data goes
  bool saved = false;                       // whether the training data file was written
  bool writable = true;                     // whether its directory takes a new file
  std::vector<std::string> errors;          // the add-in's error records (why it refused)
  // What the saved file holds, when it could be read back: the messages actually trained.
  std::optional<long> trainedNonSpam;
  std::optional<long> trainedSpam;
  std::vector<std::string> leftOut;     // the add-in's notes of unread Inbox mail left out
  std::vector<std::string> unreadable;  // messages that could not be read, each ": why"
  std::string storeFailure;             // as ScanOutcome's: the run stopped, nothing saved
};

// "train: 1500 nonspam messages from Mailbox/Ham and 1000 spam messages from Mailbox/Spam
// trained; training data saved to ...", with "; 12 unread messages in Mailbox/Inbox left out
// (nobody has judged them yet)" and "; 2 could not be read (Too many open files)" before the
// file when there were such; or why nothing was trained: the add-in's own reason first, then
// folders that cannot be opened, a training file that cannot be written, or "training
// cancelled"; a store out of reach as "train: nothing trained, the training data file ... is
// unchanged; the training stopped: " and its sentence.
std::string TrainSummary(const TrainingOutcome& outcome);

#endif  // CLIENT_COMMANDS_SUMMARIES_H
