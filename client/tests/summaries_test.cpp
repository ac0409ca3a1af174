#include "summaries.h"

#include <gtest/gtest.h>

namespace {

TEST(SummariesTest, ScanSaysWhatWasUnreadAndWhatMoved) {
  const FolderCount inbox{"Mailbox/Inbox", 150, 120};
  const FolderCount spamBefore{"Mailbox/Corvane", 3, 3};
  const FolderCount spamAfter{"Mailbox/Corvane", 20, 20};
  const FolderCount oneUnread{"Mailbox/Inbox", 5, 1};
  const std::string spam = "Mailbox/Corvane";
  const struct {
    std::optional<FolderCount> inbox;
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
    EXPECT_EQ(ScanSummary(c.inbox, c.spamPath, c.before, c.after), c.line);
  }
}

TEST(SummariesTest, TrainSaysWhatWasTrainedOrWhyNothingWas) {
  const FolderCount ham{"Mailbox/Ham", 1500, 0};
  const FolderCount inbox{"Mailbox/Inbox", 300, 12};
  const FolderCount spam{"Mailbox/Spam", 1000, 0};
  const std::string file = "/home/u/Documents/Corvane/training.dat";
  const struct {
    TrainingOutcome outcome;
    std::string line;
  } cases[] = {
      {{{ham}, spam, {}, file, true},
       "train: 1500 nonspam messages from Mailbox/Ham and 1000 spam messages from Mailbox/Spam "
       "trained; training data saved to " +
           file},
      {{{ham, inbox}, spam, {}, file, true},
       "train: 1800 nonspam messages from Mailbox/Ham (1500) and Mailbox/Inbox (300) and 1000 "
       "spam messages from Mailbox/Spam trained; training data saved to " +
           file},
      {{{}, spam, {}, file, true},
       "train: 0 nonspam messages and 1000 spam messages from Mailbox/Spam trained; training "
       "data saved to " +
           file},
      {{{ham}, spam, {}, file, false},
       "train: training cancelled; the training data file " + file + " is unchanged"},
      {{{ham}, spam, {}, file, false, false},
       "train: the training data file " + file +
           " cannot be written (its directory is missing or read-only); nothing was saved"},
      {{{ham}, std::nullopt, {"Mailbox/Spam"}, file, false},
       "train: nothing trained: the folder Mailbox/Spam cannot be opened; the training data "
       "file " +
           file + " is unchanged"},
      {{{}, std::nullopt, {"Mailbox/Ham", "Mailbox/Spam"}, std::nullopt, false},
       "train: nothing trained: the folders Mailbox/Ham and Mailbox/Spam cannot be opened; the "
       "training data file (none set) is unchanged"},
  };
  for (const auto& c : cases) EXPECT_EQ(TrainSummary(c.outcome), c.line);
}

}  // namespace
