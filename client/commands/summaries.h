// The one line each of `scan` and `train` writes when done, saying what happened.
#ifndef CLIENT_COMMANDS_SUMMARIES_H
#define CLIENT_COMMANDS_SUMMARIES_H

#include <optional>
#include <string>
#include <vector>

#include "folder_counts.h"

// "scan: 120 unread messages in Mailbox/Inbox, 17 moved to Mailbox/Corvane". The Inbox as
// counted before the scan; the spam folder before and after it (`spamPath` names it; nothing
// when it could not be counted).
std::string ScanSummary(const std::optional<FolderCount>& inboxBefore,
                        const std::optional<std::string>& spamPath,
                        const std::optional<FolderCount>& spamBefore,
                        const std::optional<FolderCount>& spamAfter);

struct TrainingOutcome {
  std::vector<FolderCount> nonSpam;         // the nonspam folders found, as counted before
  std::optional<FolderCount> spam;          // the spam folder, when found
  std::vector<std::string> missingFolders;  // configured folders that could not be opened
  std::optional<std::string> trainingFile;  // where the training data goes
  bool saved = false;                       // whether the training data file was written
  bool writable = true;                     // whether its directory takes a new file
};

// "train: 1500 nonspam messages from Mailbox/Ham and 1000 spam messages from Mailbox/Spam
// trained; training data saved to ...", or why nothing was trained ("training cancelled").
std::string TrainSummary(const TrainingOutcome& outcome);

#endif  // CLIENT_COMMANDS_SUMMARIES_H
