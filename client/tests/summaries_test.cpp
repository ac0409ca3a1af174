/*
 * Pins the one-line reports that ScanSummary and TrainSummary make from an outcome, and the
 * verdict ScanSucceeded gives on a scan. Each test walks a table that pairs a hand-built outcome
 * with its complete expected line, so a change of wording must be made here too. The outcomes are
 * filled by position, so reordering the fields of these structs changes what the rows mean.
 */
#include "summaries.h"

#include <gtest/gtest.h>

namespace {

// The number moved is the growth of the spam folder between the two counts: 20 - 3 = 17. Equal
// counts give 0, and so does a folder that shrank from 20 to 3, rather than a negative number.
TEST(SummariesTest, ScanSaysWhatWasUnreadAndWhatMoved) {
  const FolderCount inbox{"Mailbox/Inbox", 150, 120};
  const FolderCount spamBefore{"Mailbox/Corvane", 3, 3};
  const FolderCount spamAfter{"Mailbox/Corvane", 20, 20};
  // A count of 1 takes the singular "message".
  const FolderCount oneUnread{"Mailbox/Inbox", 5, 1};
  const std::string spam = "Mailbox/Corvane";
  const struct {
    std::optional<FolderCount> inbox;
    // No path means that no spam folder is set; a path without counts means that the folder is set
    // but does not exist. The two give different lines.
    std::optional<std::string> spamPath;
    std::optional<FolderCount> before;
    std::optional<FolderCount> after;
    std::string line;
  } cases[] = {
      {inbox, spam, spamBefore, spamAfter,
       "scan: 120 unread messages in Mailbox/Inbox, 17 moved to Mailbox/Corvane"},
      {oneUnread, spam, spamBefore, spamBefore,
       "scan: 1 unread message in Mailbox/Inbox, 0 moved to Mailbox/Corvane"},
      {inbox, spam, spamAfter, spamBefore,
       "scan: 120 unread messages in Mailbox/Inbox, 0 moved to Mailbox/Corvane"},
      {inbox, std::nullopt, std::nullopt, std::nullopt,
       "scan: 120 unread messages in Mailbox/Inbox; no spam folder is set"},
      {inbox, spam, std::nullopt, std::nullopt,
       "scan: 120 unread messages in Mailbox/Inbox; the spam folder Mailbox/Corvane does not "
       "exist"},
      {std::nullopt, spam, spamBefore, spamAfter,
       "scan: the Inbox could not be opened, 17 moved to Mailbox/Corvane"},
  };
  for (const auto& c : cases) {
    // The empty lists and the zero leave out errors, failed moves and messages left in place,
    // which the next test covers.
    EXPECT_EQ(ScanSummary({c.inbox, c.spamPath, c.before, c.after, {}, {}, 0}), c.line);
  }
}

TEST(SummariesTest, ScanCountsWhatItCouldNotDoAndFailsForIt) {
  const FolderCount inbox{"Mailbox/Inbox", 150, 10};
  const FolderCount spamBefore{"Mailbox/Spam", 0, 0};
  const FolderCount spamAfter{"Mailbox/Spam", 3, 3};
  const std::string spam = "Mailbox/Spam";
  // Only the reason after the last colon reaches the summary. A repeated reason is named once
  // though every failure is counted: full, denied, full gives "3 could not be moved" with two
  // reasons.
  const std::string full = "cannot move 17.host to Mailbox/Spam: No space left on device";
  const std::string denied = "cannot move 18.host to Mailbox/Spam: Permission denied";
  const struct {
    ScanOutcome outcome;
    std::string line;
    // Messages left in place do not make a scan fail, since they were read or deleted meanwhile. A
    // failed move, a scan error, a missing or unset spam folder and an Inbox that cannot be opened
    // each do.
    bool succeeded;
  } cases[] = {
      {{inbox, spam, spamBefore, spamAfter, {}, {}, 0},
       "scan: 10 unread messages in Mailbox/Inbox, 3 moved to Mailbox/Spam",
       true},
      {{inbox, spam, spamBefore, spamAfter, {}, {full, full}, 0},
       "scan: 10 unread messages in Mailbox/Inbox, 3 moved to Mailbox/Spam, 2 could not be "
       "moved (No space left on device)",
       false},
      {{inbox, spam, spamBefore, spamAfter, {}, {full, denied, full}, 0},
       "scan: 10 unread messages in Mailbox/Inbox, 3 moved to Mailbox/Spam, 3 could not be "
       "moved (No space left on device; Permission denied)",
       false},
      {{inbox, spam, spamBefore, spamAfter, {}, {}, 2},
       "scan: 10 unread messages in Mailbox/Inbox, 3 moved to Mailbox/Spam, 2 left in place "
       "(read or deleted meanwhile)",
       true},
      {{inbox, spam, spamBefore, spamBefore, {"training data damaged at line 7"}, {}, 0},
       "scan: 10 unread messages in Mailbox/Inbox; the scan did not run",
       false},
      {{inbox, spam, std::nullopt, std::nullopt, {}, {}, 0},
       "scan: 10 unread messages in Mailbox/Inbox; the spam folder Mailbox/Spam does not exist",
       false},
      {{inbox, std::nullopt, std::nullopt, std::nullopt, {}, {}, 0},
       "scan: 10 unread messages in Mailbox/Inbox; no spam folder is set",
       false},
      {{std::nullopt, spam, spamBefore, spamBefore, {}, {}, 0},
       "scan: the Inbox could not be opened, 0 moved to Mailbox/Spam",
       false},
  };
  for (const auto& c : cases) {
    // For a scan error the line says only that the scan did not run, without the error's text or a
    // moved count.
    EXPECT_EQ(ScanSummary(c.outcome), c.line);
    EXPECT_EQ(ScanSucceeded(c.outcome), c.succeeded) << c.line;
  }
}

TEST(SummariesTest, TrainSaysWhatWasTrainedOrWhyNothingWas) {
  const FolderCount ham{"Mailbox/Ham", 1500, 0};
  // Training counts all 300 messages, not the 12 unread. With Ham the sum is 1500 + 300 = 1800,
  // and the folders' own counts then follow in parentheses; a single folder gets no such
  // breakdown.
  const FolderCount inbox{"Mailbox/Inbox", 300, 12};
  const FolderCount spam{"Mailbox/Spam", 1000, 0};
  const std::string file = "/home/u/Documents/Corvane/training.dat";
  const struct {
    // The two flags after the file tell whether the data was saved and whether the file can be
    // written. False and true reads as cancelled, but only when no folder failed to open and no
    // message is given; otherwise the line says that nothing was trained. False and false reports
    // the unwritable file.
    TrainingOutcome outcome;
    std::string line;
  } cases[] = {
      {{{ham}, spam, {}, file, true, true, {}},
       "train: 1500 nonspam messages from Mailbox/Ham and 1000 spam messages from Mailbox/Spam "
       "trained; training data saved to " +
           file},
      {{{ham, inbox}, spam, {}, file, true, true, {}},
       "train: 1800 nonspam messages from Mailbox/Ham (1500) and Mailbox/Inbox (300) and 1000 "
       "spam messages from Mailbox/Spam trained; training data saved to " +
           file},
      {{{}, spam, {}, file, true, true, {}},
       "train: 0 nonspam messages and 1000 spam messages from Mailbox/Spam trained; training "
       "data saved to " +
           file},
      {{{ham}, spam, {}, file, false, true, {}},
       "train: training cancelled; the training data file " + file + " is unchanged"},
      {{{ham}, spam, {}, file, false, false, {}},
       "train: the training data file " + file +
           " cannot be written (its directory is missing or read-only); nothing was saved"},
      {{{ham}, std::nullopt, {"Mailbox/Spam"}, file, false, true, {}},
       "train: nothing trained: the folder Mailbox/Spam cannot be opened; the training data "
       "file " +
           file + " is unchanged"},
      {{{}, std::nullopt, {"Mailbox/Ham", "Mailbox/Spam"}, std::nullopt, false, true, {}},
       "train: nothing trained: the folders Mailbox/Ham and Mailbox/Spam cannot be opened; the "
       "training data file (none set) is unchanged"},
      {{{ham}, spam, {}, file, false, true,
        {"Nothing was trained: the spam folder holds no message."}},
       "train: nothing trained; the training data file " + file + " is unchanged"},
  };
  // A missing file path prints as "(none set)", and the message in the last row is not repeated in
  // the summary.
  for (const auto& c : cases) EXPECT_EQ(TrainSummary(c.outcome), c.line);
}

}  // namespace
