/*
 * Checks the one-line summaries of a scan and of a training, and whether a scan counts as
 * succeeded. The tests build outcome structures by hand and compare the whole text, so no mail
 * store or scan is involved and a changed word or separator fails a row. The scan rows start from
 * a common outcome and alter a few fields; the training rows are mostly filled by position.
 * Failures are grouped by reason, while a store failure is quoted in full at the end of the line.
 */
#include "summaries.h"

#include <gtest/gtest.h>

namespace {

// A scan's outcome: the Inbox and the spam folder as counted, and the moves the add-in
// reported (which, with another scan running, are not the difference of the counts).
ScanOutcome Scan(std::optional<FolderCount> inbox, std::optional<std::string> spamPath,
                 std::optional<FolderCount> spam, long moved) {
  // Both spam counts get the same value, so a summary that subtracted them would say 0 moved where
  // a row expects 17.
  ScanOutcome outcome;
  outcome.inboxBefore = std::move(inbox);
  outcome.spamPath = std::move(spamPath);
  outcome.spamBefore = spam;
  outcome.spamAfter = spam;
  outcome.moved = moved;
  return outcome;
}

TEST(SummariesTest, ScanSaysWhatWasUnreadAndWhatMoved) {
  // The two numbers are all messages and unread ones. They differ here so that a summary quoting
  // 150 instead of 120 would fail.
  const FolderCount inbox{"Mailbox/Inbox", 150, 120};
  const FolderCount spamFolder{"Mailbox/Corvane", 3, 3};
  // One unread message takes the singular; the moved count has no noun, so 0 needs no special
  // form.
  const FolderCount oneUnread{"Mailbox/Inbox", 5, 1};
  const std::string spam = "Mailbox/Corvane";
  const struct {
    ScanOutcome outcome;
    std::string line;
  } cases[] = {
      {Scan(inbox, spam, spamFolder, 17),
       "scan: 120 unread messages in Mailbox/Inbox, 17 moved to Mailbox/Corvane"},
      {Scan(oneUnread, spam, spamFolder, 0),
       "scan: 1 unread message in Mailbox/Inbox, 0 moved to Mailbox/Corvane"},
      {Scan(inbox, std::nullopt, std::nullopt, 0),
       "scan: 120 unread messages in Mailbox/Inbox; no spam folder is set"},
      {Scan(inbox, spam, std::nullopt, 0),
       "scan: 120 unread messages in Mailbox/Inbox; the spam folder Mailbox/Corvane does not "
       "exist"},
      {Scan(std::nullopt, spam, spamFolder, 17),
       "scan: the Inbox could not be opened, 17 moved to Mailbox/Corvane"},
  };
  // The summary is compared as a whole, so text added for a problem that did not occur fails as
  // well.
  for (const auto& c : cases) EXPECT_EQ(ScanSummary(c.outcome), c.line);
}

TEST(SummariesTest, ScanCountsWhatItCouldNotDoAndFailsForIt) {
  // The messages below end in the system's reason after their last colon. In the one about
  // reading, a path with colons around it comes earlier, so cutting at the first colon would give
  // the wrong text.
  const FolderCount inbox{"Mailbox/Inbox", 150, 10};
  const FolderCount spamFolder{"Mailbox/Spam", 3, 3};
  const std::string spam = "Mailbox/Spam";
  const std::string full = "cannot move 17.host to Mailbox/Spam: No space left on device";
  const std::string denied = "cannot move 18.host to Mailbox/Spam: Permission denied";
  const std::string tooMany =
      "A message in the Inbox could not be read, so it was not scanned: /m/new/1.host: Too many "
      "open files";
  // This sentence has a colon too, but it is a store failure and must appear uncut.
  const std::string stalled =
      "IMAP account \"Work\": 127.0.0.1 did not answer UID FETCH within 2 s.";
  // Each row gets its own outcome with 3 messages moved, so a change made for one row cannot leak
  // into another. The parameter is auto because every lambda passed in has its own type.
  const auto with = [&](auto change) {
    ScanOutcome outcome = Scan(inbox, spam, spamFolder, 3);
    change(outcome);
    return outcome;
  };
  const struct {
    ScanOutcome outcome;
    std::string line;
    bool succeeded;
  } cases[] = {
      {Scan(inbox, spam, spamFolder, 3),
       "scan: 10 unread messages in Mailbox/Inbox, 3 moved to Mailbox/Spam", true},
      {with([&](ScanOutcome& o) {
         // Two failures with the same reason give the count 2 and the reason once.
         o.failedMoves = {full, full};
       }),
       "scan: 10 unread messages in Mailbox/Inbox, 3 moved to Mailbox/Spam, 2 could not be "
       "moved (No space left on device)",
       false},
      {with([&](ScanOutcome& o) {
         // Three failures with two distinct reasons: the count is of messages, not of reasons, and
         // the reasons are joined by a semicolon.
         o.failedMoves = {full, denied, full};
       }),
       "scan: 10 unread messages in Mailbox/Inbox, 3 moved to Mailbox/Spam, 3 could not be "
       "moved (No space left on device; Permission denied)",
       false},
      {with([&](ScanOutcome& o) {
         // Messages that could not be read make the scan fail, even though its 3 moves were done.
         // Messages left in place, in the next row, do not.
         o.unreadable = {tooMany, tooMany};
       }),
       "scan: 10 unread messages in Mailbox/Inbox, 3 moved to Mailbox/Spam, 2 could not be "
       "read (Too many open files)",
       false},
      {with([&](ScanOutcome& o) { o.leftInPlace = 2; }),
       "scan: 10 unread messages in Mailbox/Inbox, 3 moved to Mailbox/Spam, 2 left in place "
       "(read or deleted meanwhile)",
       true},
      {with([&](ScanOutcome& o) {
         // When the scan did not run, the moved count is dropped from the line, and the reason
         // stored here is not repeated in it.
         o.moved = 0;
         o.notRun = {"training data damaged at line 7"};
       }),
       "scan: 10 unread messages in Mailbox/Inbox; the scan did not run", false},
      {Scan(inbox, spam, std::nullopt, 0),
       "scan: 10 unread messages in Mailbox/Inbox; the spam folder Mailbox/Spam does not exist",
       false},
      {Scan(inbox, std::nullopt, std::nullopt, 0),
       "scan: 10 unread messages in Mailbox/Inbox; no spam folder is set", false},
      {Scan(std::nullopt, spam, spamFolder, 0),
       "scan: the Inbox could not be opened, 0 moved to Mailbox/Spam", false},
      // A store out of reach: what moved before it, then its sentence; its failed count of the
      // spam folder is no missing folder, and its messages are not each unreadable.
      {with([&](ScanOutcome& o) {
         // One message was moved before the store failed, so that count stays in the line ahead of
         // the failure.
         o.moved = 1;
         o.spamAfter.reset();
         o.storeFailure = stalled;
       }),
       "scan: 10 unread messages in Mailbox/Inbox, 1 moved to Mailbox/Spam; the scan stopped: " +
           stalled,
       false},
      {with([&](ScanOutcome& o) {
         // Without a store failure, an unset Inbox count reads "the Inbox could not be opened", as
         // in an earlier row. With one, that clause is left out and the line starts with the
         // moves.
         o.inboxBefore.reset();
         o.spamBefore.reset();
         o.spamAfter.reset();
         o.moved = 0;
         o.storeFailure = stalled;
       }),
       "scan: 0 moved to Mailbox/Spam; the scan stopped: " + stalled, false},
  };
  // Text and verdict are checked together, since a line can report something undone and still be a
  // success, as with messages left in place.
  for (const auto& c : cases) {
    EXPECT_EQ(ScanSummary(c.outcome), c.line);
    EXPECT_EQ(ScanSucceeded(c.outcome), c.succeeded) << c.line;
  }
}

TEST(SummariesTest, TrainSaysWhatWasTrainedOrWhyNothingWas) {
  // Trainings quote the first number, all messages, unlike scans, which quote the unread ones.
  const FolderCount ham{"Mailbox/Ham", 1500, 0};
  const FolderCount inbox{"Mailbox/Inbox", 300, 12};
  const FolderCount spam{"Mailbox/Spam", 1000, 0};
  const std::string file = "/home/u/Documents/Corvane/training.dat";
  // The rows are filled by position, so a member inserted into TrainingOutcome would shift their
  // values. They give no trained counts, and the line then uses the folders' own: 1500 + 300 =
  // 1800. Of the two flags after the file, the first says that it was saved; with that one false,
  // the second separates a cancelled training (true) from a file that cannot be written (false).
  // An unset file reads "(none set)".
  const struct {
    TrainingOutcome outcome;
    std::string line;
  } cases[] = {
      {{{ham}, spam, {}, file, true, true, {}, {}, {}, {}, {}, {}},
       "train: 1500 nonspam messages from Mailbox/Ham and 1000 spam messages from Mailbox/Spam "
       "trained; training data saved to " +
           file},
      {{{ham, inbox}, spam, {}, file, true, true, {}, {}, {}, {}, {}, {}},
       "train: 1800 nonspam messages from Mailbox/Ham (1500) and Mailbox/Inbox (300) and 1000 "
       "spam messages from Mailbox/Spam trained; training data saved to " +
           file},
      {{{}, spam, {}, file, true, true, {}, {}, {}, {}, {}, {}},
       "train: 0 nonspam messages and 1000 spam messages from Mailbox/Spam trained; training "
       "data saved to " +
           file},
      {{{ham}, spam, {}, file, false, true, {}, {}, {}, {}, {}, {}},
       "train: training cancelled; the training data file " + file + " is unchanged"},
      {{{ham}, spam, {}, file, false, false, {}, {}, {}, {}, {}, {}},
       "train: the training data file " + file +
           " cannot be written (its directory is missing or read-only); nothing was saved"},
      {{{ham}, std::nullopt, {"Mailbox/Spam"}, file, false, true, {}, {}, {}, {}, {}, {}},
       "train: nothing trained: the folder Mailbox/Spam cannot be opened; the training data "
       "file " +
           file + " is unchanged"},
      {{{},
        std::nullopt,
        {"Mailbox/Ham", "Mailbox/Spam"},
        std::nullopt,
        false,
        true,
        {},
        {},
        {},
        {},
        {},
        {}},
       "train: nothing trained: the folders Mailbox/Ham and Mailbox/Spam cannot be opened; the "
       "training data file (none set) is unchanged"},
      {{{ham},
        spam,
        {},
        file,
        false,
        true,
        {"Nothing was trained: the spam folder holds no message."},
        {},
        {},
        {},
        {},
        {}},
       "train: nothing trained; the training data file " + file + " is unchanged"},
      // The store's count of a folder failed: no folder is missing, and the store says why.
      {{{ham},
        std::nullopt,
        {},
        file,
        false,
        true,
        {},
        {},
        {},
        {},
        {},
        "IMAP account \"Work\": 127.0.0.1 did not answer STATUS within 30 s."},
       "train: nothing trained, the training data file " + file +
           " is unchanged; the training stopped: IMAP account \"Work\": 127.0.0.1 did not answer "
           "STATUS within 30 s."},
  };
  for (const auto& c : cases) EXPECT_EQ(TrainSummary(c.outcome), c.line);
}

// The counts are what the saved file holds, with what was left out and what could not be
// read said after them.
TEST(SummariesTest, TrainSaysWhatWasLeftOutAndWhatCouldNotBeRead) {
  TrainingOutcome outcome;
  outcome.nonSpam = {FolderCount{"Mailbox/Inbox", 300, 12}};
  outcome.spam = FolderCount{"Mailbox/Spam", 1000, 0};
  outcome.trainingFile = "/t.dat";
  outcome.saved = true;
  // These counts must be quoted, not worked out from the rest: 300 messages less 12 unread and 1
  // unreadable would be 287, not 286.
  outcome.trainedNonSpam = 286;
  outcome.trainedSpam = 999;
  outcome.leftOut = {"12 unread messages in Mailbox/Inbox left out (nobody has judged them yet)"};
  // The two messages lie in different folders but share a reason, so they are counted together as
  // 2 and the reason is given once.
  outcome.unreadable = {
      "A message in Mailbox/Inbox could not be read, so it was not trained: /m/cur/1: Too many "
      "open files",
      "A message in Mailbox/Spam could not be read, so it was not trained: /m/.Spam/cur/2: Too "
      "many open files"};
  // The order is fixed: what was trained, what was left out, what could not be read, and last
  // where the data was saved.
  EXPECT_EQ(TrainSummary(outcome),
            "train: 286 nonspam messages from Mailbox/Inbox and 999 spam messages from "
            "Mailbox/Spam trained; 12 unread messages in Mailbox/Inbox left out (nobody has "
            "judged them yet); 2 could not be read (Too many open files); training data saved "
            "to /t.dat");
}

}  // namespace
