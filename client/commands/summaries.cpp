/*
 * Builds the one-line results of a scan and of a training as plain strings; writing them out is
 * left to the callers. Both work only from counts and flags gathered beforehand and open no folder
 * themselves. Each returns early at the first condition that kept the work from being done, so the
 * order of the tests decides which reason the user reads.
 */
#include "summaries.h"

#include <algorithm>

namespace {

// The count picks singular or plural, so 1 gives "1 unread message" and 0 "0 unread messages"; an
// empty `kind` adds no second space.
std::string Messages(long count, const char* kind = "") {
  std::string text = std::to_string(count) + " ";
  if (*kind != '\0') text += std::string(kind) + " ";
  return text + (count == 1 ? "message" : "messages");
}

// "A", "A and B", "A, B and C".
std::string Enumeration(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // A lone item is both first and last, and the test for i > 0 keeps " and " from being put
    // before it.
    if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
    text += items[i];
  }
  return text;
}

}  // namespace

std::string ScanSummary(const std::optional<FolderCount>& inboxBefore,
                        const std::optional<std::string>& spamPath,
                        const std::optional<FolderCount>& spamBefore,
                        const std::optional<FolderCount>& spamAfter) {
  std::string line = "scan: ";
  line += inboxBefore ? Messages(inboxBefore->unread, "unread") + " in " + inboxBefore->path
                      : std::string("the Inbox could not be opened");
  if (!spamPath) return line + "; no spam folder is set";
  if (!spamBefore || !spamAfter) return line + "; the spam folder " + *spamPath + " does not exist";
  // The number is the growth of the spam folder, not a tally of moves: 50 before and 67 after give
  // 17. Messages taken out meanwhile lower it, and the floor of 0 keeps 50 before and 48 after
  // from reading as -2.
  const long moved = std::max(0L, spamAfter->messages - spamBefore->messages);
  return line + ", " + std::to_string(moved) + " moved to " + *spamPath;
}

std::string TrainSummary(const TrainingOutcome& outcome) {
  const std::string file = outcome.trainingFile.value_or("(none set)");
  if (!outcome.saved) {
    // Missing folders are named before an unwritable file, and only when nothing was saved; after
    // a successful save they are not mentioned.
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
    // Cancellation is concluded from what is left: not saved, yet no folder missing and the
    // directory writable.
    return "train: training cancelled; the training data file " + file + " is unchanged";
  }
  long nonSpam = 0;
  std::vector<std::string> sources;
  for (const FolderCount& folder : outcome.nonSpam) {
    nonSpam += folder.messages;
    // A single folder's count equals the total, so it is not repeated. Two folders of 900 and 600
    // give "1500 nonspam messages from A (900) and B (600)".
    sources.push_back(outcome.nonSpam.size() == 1
                          ? folder.path
                          : folder.path + " (" + std::to_string(folder.messages) + ")");
  }
  std::string line = "train: " + Messages(nonSpam, "nonspam");
  if (!sources.empty()) line += " from " + Enumeration(sources);
  if (outcome.spam) {
    line += " and " + Messages(outcome.spam->messages, "spam") + " from " + outcome.spam->path;
  }
  return line + " trained; training data saved to " + file;
}
