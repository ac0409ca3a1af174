/*
 * Writes a report to standard output in three parts: the training data, the folders it comes from
 * and the last scans. The settings are read first, and failing to read them is the one thing that
 * ends the command with status 1. The first part loads the training file into a filter of its own
 * and keeps the message counts found there, which the second part compares with the folders as
 * they stand now. The scan history needs neither the training nor the mail store. Trouble met in
 * one part is written in its place, and the report goes on.
 */
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <optional>

#include "addin_settings.h"
#include "commands.h"
#include "console.h"
#include "filter_settings.h"
#include "folder_counts.h"
#include "mail_texts.h"
#include "quastor.h"
#include "quastor_inspection.h"
#include "quastor_training_check.h"
#include "scan_history.h"
#include "platform/terminal_text.h"

namespace {

// Each unit is kept until two of the next have passed, so the divisions never yield a single
// minute, hour or day: 119 gives "119 seconds ago", 120 "2 minutes ago", 7199 "119 minutes ago"
// and 7200 "2 hours ago". A `then` later than `now`, as after a clock was set back, gets words
// instead of a negative number.
std::string Age(std::time_t then, std::time_t now) {
  const long long seconds = static_cast<long long>(now - then);
  if (seconds < 0) return "in the future";
  if (seconds < 120) return std::to_string(seconds) + " seconds ago";
  if (seconds < 2 * 3600) return std::to_string(seconds / 60) + " minutes ago";
  if (seconds < 2 * 86400) return std::to_string(seconds / 3600) + " hours ago";
  return std::to_string(seconds / 86400) + " days ago";
}

// localtime_r fills the local tm and not the buffer localtime shares. With a four-digit year the
// text takes 16 characters and its NUL, well within the 32.
std::string LocalTime(std::time_t time) {
  std::tm local{};
  localtime_r(&time, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

// Writes the folder's line and adds its messages to `*total`, which becomes -1 (unknown) when
// the folder cannot be counted.
void WriteFolder(std::ostream& out, const FolderCounter* counter, const std::string& path,
                 const char* kind, long* total) {
  out << "  " << kind << TerminalText(path) << ": ";
  // A null `counter` means the mail store did not open; the folder is still listed, and takes the
  // same path as one that cannot be counted.
  const std::optional<FolderCount> count = counter ? counter->Folder(path) : std::nullopt;
  if (count) {
    out << count->messages << " messages now\n";
    // Once -1, the total stays so: counts of 40, a failure and 30 leave 40, -1, -1. A sum that
    // lacks a folder would otherwise look like a real change since the training.
    if (*total >= 0) *total += count->messages;
  } else {
    out << "cannot be opened\n";
    *total = -1;
  }
}

// "spam: 1079 now against 1000 trained" when they differ.
std::string Change(const char* kind, long now, unsigned long trained) {
  // The unknown total is ruled out before the cast, which would turn -1 into a huge unsigned
  // number and report a change.
  if (now < 0 || static_cast<unsigned long>(now) == trained) return {};
  return std::string(kind) + " " + std::to_string(now) + " now against " + std::to_string(trained) +
         " trained";
}

}  // namespace

int RunStats(const CommandLine&) {
  std::string error;
  const std::optional<AddinSettings> addin = ReadAddinSettings(&error);
  // The filter settings are read only when the add-in's were, so this one test covers both, and
  // `addin` can be dereferenced from here on.
  const std::optional<FilterSettings> settings = addin ? ReadFilterSettings(&error) : std::nullopt;
  if (!settings) {
    Report(error);
    return 1;
  }
  std::ostream& out = std::cout;
  const std::time_t now = std::time(nullptr);
  // Set only for a training file that loaded whole; the folder comparison further down is skipped
  // without it.
  std::optional<TrainingDataCheck> trained;

  out << "Training\n";
  if (!addin->trainingFile) {
    out << "  no training data file is set (run corvane train)\n";
  } else {
    const std::string& path = *addin->trainingFile;
    Quastor filter;
    // Loading fills `filter`, which the token summary below reads, and the check tells whether
    // what was loaded can be used.
    const TrainingDataCheck check = LoadCheckedTrainingData(filter, path);
    if (check.state == TrainingDataCheck::State::kWhole) trained = check;
    struct stat status {};
    // The size and time are an extra: when stat fails they are left out, and the state from the
    // check explains what is wrong with the file.
    const bool exists = ::stat(path.c_str(), &status) == 0;
    out << "  file: " << TerminalText(path);
    if (exists) {
      out << ", " << status.st_size << " bytes, written " << LocalTime(status.st_mtime) << " ("
          << Age(status.st_mtime, now) << ")";
    }
    out << "\n";
    switch (check.state) {
      case TrainingDataCheck::State::kAbsent:
        out << "  there is no training yet (run corvane train)\n";
        break;
      case TrainingDataCheck::State::kUnreadable:
        out << "  cannot be read: " << std::strerror(check.error) << "\n";
        break;
      case TrainingDataCheck::State::kDamaged:
        out << "  damaged at line " << check.damagedLine << " (run corvane train)\n";
        break;
      case TrainingDataCheck::State::kWhole: {
        const QuastorTrainingSummary summary = SummarizeTraining(filter);
        out << "  trained from " << check.spamMessages << " spam and " << check.nonSpamMessages
            << " nonspam messages\n"
            << "  tokens: " << summary.spamTokens << " in spam, " << summary.nonSpamTokens
            << " in nonspam, " << summary.probabilityEntries << " with a probability\n";
        break;
      }
    }
  }
  out << "  settings: spam threshold " << FormatSetting(settings->spamThreshold)
      << ", nonspam bias " << FormatSetting(settings->nonSpamBias) << ", combination maximum "
      << settings->combinationMax << "\n";

  out << "\nFolders the training comes from, with their messages now (retrain when they have "
         "changed much)\n";
  // A store that does not open is no reason to stop: its error is written once, each folder then
  // reads "cannot be opened", and the scan history still follows.
  std::unique_ptr<StoreSession> session = StoreSession::Open(&error);
  if (!session) out << "  " << TerminalText(error) << "\n";
  // The counter is built in place on the session's store, and is declared after `session` so that
  // it is destroyed before it.
  const std::optional<FolderCounter> counter =
      session ? std::optional<FolderCounter>(std::in_place, session->Session()) : std::nullopt;
  const FolderCounter* counting = counter ? &*counter : nullptr;
  long spamNow = 0;
  long nonSpamNow = 0;
  if (addin->spamFolder) {
    // Both labels are padded to nine characters, which lines the paths up.
    WriteFolder(out, counting, *addin->spamFolder, "spam:    ", &spamNow);
  } else {
    out << "  no spam folder is set\n";
  }
  for (const std::string& path : addin->nonSpamFolders) {
    WriteFolder(out, counting, path, "nonspam: ", &nonSpamNow);
  }
  if (addin->nonSpamFolders.empty()) out << "  no nonspam folder is set\n";
  // The totals mean something only when both kinds of folder are set and could be looked up. With
  // no spam folder, for instance, `spamNow` is still 0 and would read as "0 now against 1000
  // trained".
  if (trained && counting && addin->spamFolder && !addin->nonSpamFolders.empty()) {
    const std::string spam = Change("spam", spamNow, trained->spamMessages);
    const std::string nonSpam = Change("nonspam", nonSpamNow, trained->nonSpamMessages);
    if (!spam.empty() || !nonSpam.empty()) {
      out << "  changed since the training: " << spam
          << (spam.empty() || nonSpam.empty() ? "" : ", ") << nonSpam << "\n";
    }
  }

  out << "\nLast scans (of corvane scan and watch)\n";
  const std::vector<ScanRecord> scans = ReadScanHistory();
  if (scans.empty()) out << "  none kept yet\n";
  const std::size_t shown = kScanHistoryLength;  // every scan kept
  // Starts at the last `shown` records, in the order they were read. Comparing first matters
  // because the sizes are unsigned: 3 records less 5 would wrap to a huge index.
  for (std::size_t i = scans.size() > shown ? scans.size() - shown : 0; i < scans.size(); ++i) {
    const ScanRecord& scan = scans[i];
    out << "  " << LocalTime(static_cast<std::time_t>(scan.time)) << "  ";
    // A scan that did not run has no counts worth showing, so the line ends here.
    if (!scan.ran) {
      out << "did not run\n";
      continue;
    }
    out << scan.unread << " unread, " << scan.moved << " moved";
    if (scan.failed > 0) out << ", " << scan.failed << " could not be moved";
    out << "\n";
  }
  out.flush();
  return 0;
}
