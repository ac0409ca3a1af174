/*
 * Cross-validates the spam filter on the user's own folders and reports how many messages each
 * setting gets wrong. RunEvaluate reads the settings, loads the message texts into memory with
 * ReadFolders, has them scored by CrossValidate, and turns the scores into one table of errors
 * from which both the report and the suggestion are drawn. The report goes to standard output,
 * while failures and the outcome of --apply go through Report. Settings are written only as the
 * last step, so a cancel or failure before it leaves them as they were.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <optional>
#include <sstream>

#include "addin_settings.h"
#include "commands.h"
#include "connected_run.h"
#include "console.h"
#include "unreadable_messages.h"
#include "cross_validation.h"
#include "filter_settings.h"
#include "mail_texts.h"
#include "progress_line.h"
#include "platform/terminal_text.h"

namespace {

// The grid tried besides the current setting.
const float kThresholds[] = {0.5f, 0.6f, 0.7f, 0.8f, 0.85f, 0.9f, 0.95f, 0.97f, 0.98f, 0.99f};
// With the ten thresholds and four maxima these make 200 combinations. A current value off the
// grid adds one value to its axis, so there are at most 11 x 6 x 5 = 330.
const float kBiases[] = {1.0f, 1.5f, 2.0f, 2.5f, 3.0f};
const std::uint32_t kCombinationMaxima[] = {10, 15, 20, 30};

// The grid's values with the current one among them (unless it is no number, which is not
// tried).
template <typename T, std::size_t N>
std::vector<T> WithCurrent(const T (&grid)[N], T current) {
  std::vector<T> values(grid, grid + N);
  // The match is exact: a current 0.9 is already there and is not added twice, while 0.92 is added
  // and sorts between 0.9 and 0.95. A NaN equals nothing, so without the first test it would be
  // added and break the ordering std::sort relies on.
  if (std::isfinite(static_cast<double>(current)) &&
      std::find(values.begin(), values.end(), current) == values.end()) {
    values.push_back(current);
  }
  std::sort(values.begin(), values.end());
  return values;
}

// A total of zero gives "0.00%" instead of a division by zero; 3 of 400 gives "0.75%".
std::string Percent(std::size_t count, std::size_t total) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f%%",
                total == 0 ? 0.0 : 100.0 * static_cast<double>(count) / static_cast<double>(total));
  return text;
}

// The widest percentage, "100.00%", makes a cell of 16 characters for counts of up to six digits,
// which fits the 17-character columns of both tables.
std::string Cell(std::size_t count, std::size_t total) {
  char text[64];
  std::snprintf(text, sizeof text, "%6zu (%s)", count, Percent(count, total).c_str());
  return text;
}

std::string Joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
  return text;
}

std::string SettingText(float threshold, float bias, std::uint32_t combinationMax) {
  return "threshold " + FormatSetting(threshold) + ", nonspam bias " + FormatSetting(bias) +
         ", combination maximum " + std::to_string(combinationMax);
}

std::string ErrorsText(const SettingErrors& e) {
  return "nonspam wrongly flagged " + std::to_string(e.nonSpamFlagged) + " of " +
         std::to_string(e.nonSpam) + " (" + Percent(e.nonSpamFlagged, e.nonSpam) +
         "), spam missed " + std::to_string(e.spamMissed) + " of " + std::to_string(e.spam) + " (" +
         Percent(e.spamMissed, e.spam) + ")";
}

// Floats are compared exactly, which works because callers pass the same values the axes were
// built from, not recomputed ones. The result points into `table` and is null when no row matches,
// as for a NaN setting, which WithCurrent keeps off the axes.
const SettingErrors* Find(const std::vector<SettingErrors>& table, float threshold, float bias,
                          std::uint32_t combinationMax) {
  for (const SettingErrors& e : table) {
    if (e.threshold == threshold && e.bias == bias && e.combinationMax == combinationMax) return &e;
  }
  return nullptr;
}

// Reads the messages of `paths` into `texts`; false when a folder cannot be read or the user
// cancelled (told).
bool ReadFolders(IMsgStore* store, const std::vector<std::string>& paths,
                 std::vector<std::string>* texts, long* skipped, UnreadableList* unreadable,
                 ProgressLine* progress) {
  for (const std::string& path : paths) {
    std::string error;
    std::size_t read = 0;
    bool quit = false;
    const std::optional<FolderReading> folder = ForEachFolderMessage(
        store, path, 0,
        [&](FolderMessage&& message) {
          texts->push_back(std::move(message.text));
          ++read;
          progress->Show("evaluate: reading " + path + " " + std::to_string(read));
          // Once set, `quit` stays set, so a request already taken is not forgotten if the
          // callback runs again. Returning false ends the reading, which then shows as
          // `folder->stopped`.
          quit = quit || TakeQuitRequest();
          return !quit;
        },
        &error);
    if (!folder) {
      progress->Clear();
      Report(error);
      return false;
    }
    if (folder->stopped) {
      progress->Clear();
      Report("evaluate cancelled; nothing was changed");
      return false;
    }
    *skipped += folder->skipped;
    // The progress line goes first, so that the reports do not land on top of it.
    if (!folder->unreadable.empty()) progress->Clear();
    for (const std::string& text : folder->unreadable) unreadable->Add(text, Report);
  }
  return true;
}

}  // namespace

int RunEvaluate(const CommandLine& line) {
  std::string error;
  const std::optional<AddinSettings> addin = ReadAddinSettings(&error);
  // The filter settings are read only if the add-in settings were, so `error` keeps the first
  // failure, and testing `current` alone is enough to use `addin` below as well.
  const std::optional<FilterSettings> current = addin ? ReadFilterSettings(&error) : std::nullopt;
  if (!current) {
    Report(error);
    return 1;
  }
  if (!addin->spamFolder || addin->nonSpamFolders.empty()) {
    Report(
        "evaluate needs a spam folder and at least one nonspam folder; set them on the "
        "options sheet's Folders page");
    return 1;
  }
  const std::unique_ptr<StoreSession> session = StoreSession::Open(&error);
  if (!session) {
    Report(error);
    return 1;
  }

  ProgressLine progress;
  std::vector<std::string> spam;
  std::vector<std::string> nonSpam;
  long skipped = 0;
  UnreadableList unreadable;
  // The nonspam folders are pooled into one list. A failure or cancel there short-circuits the
  // condition, so the spam folder is then not read; ReadFolders has already told the user why.
  if (!ReadFolders(session->Store(), addin->nonSpamFolders, &nonSpam, &skipped, &unreadable,
                   &progress) ||
      !ReadFolders(session->Store(), {*addin->spamFolder}, &spam, &skipped, &unreadable,
                   &progress)) {
    return 1;
  }
  // With fewer messages of a kind than folds, some fold would have none of that kind. For 10
  // folds, 9 spam and 500 nonspam messages are refused.
  if (spam.size() < line.folds || nonSpam.size() < line.folds) {
    progress.Clear();
    Report("evaluate needs at least " + std::to_string(line.folds) +
           " spam and as many nonspam messages for " + std::to_string(line.folds) +
           " folds; the folders hold " + std::to_string(spam.size()) + " spam and " +
           std::to_string(nonSpam.size()) + " nonspam messages");
    return 1;
  }

  // Thresholds stay out of the validation grid: they are only compared with finished scores, so
  // they are needed by TabulateErrors and not by CrossValidate.
  ValidationGrid grid;
  grid.biases = WithCurrent(kBiases, current->nonSpamBias);
  grid.combinationMaxima = WithCurrent(kCombinationMaxima, current->combinationMax);
  const std::vector<float> thresholds = WithCurrent(kThresholds, current->spamThreshold);

  bool quit = false;
  const std::optional<CrossValidatedScores> scores =
      CrossValidate(spam, nonSpam, line.folds, line.seed, grid, [&](const ValidationProgress& p) {
        // Folds count from zero and are shown from one. The percentage is a whole-number division,
        // 30 of 120 giving 25, and a total of zero counts as done.
        progress.Show("evaluate: fold " + std::to_string(p.fold + 1) + " of " +
                      std::to_string(p.folds) + ", " +
                      std::to_string(p.total == 0 ? 100 : 100 * p.scored / p.total) + "%");
        quit = quit || TakeQuitRequest();
        return !quit;
      });
  progress.Clear();
  if (!scores) {
    Report("evaluate cancelled; nothing was changed");
    return 1;
  }
  const std::vector<SettingErrors> table = TabulateErrors(*scores, grid, thresholds);

  std::ostream& out = std::cout;
  out << "evaluate: " << line.folds << "-fold cross-validation of " << spam.size()
      << " spam messages (" << TerminalText(*addin->spamFolder) << ") and " << nonSpam.size()
      << " nonspam messages (" << TerminalText(Joined(addin->nonSpamFolders)) << ")";
  if (skipped > 0) out << "; " << skipped << " messages were gone before they could be read";
  if (!unreadable.Texts().empty()) out << "; " << UnreadableSummary(unreadable.Texts());
  out << ".\nEach message is scored by a filter trained on the other folds; it is flagged when "
         "its score is above the threshold.\n\n";

  // Null when the current threshold or bias is not finite; the table of thresholds is then left
  // out, but the search for a suggestion still runs.
  const SettingErrors* now =
      Find(table, current->spamThreshold, current->nonSpamBias, current->combinationMax);
  out << "Current settings: "
      << SettingText(current->spamThreshold, current->nonSpamBias, current->combinationMax)
      << "\n  " << (now ? ErrorsText(*now) : std::string("(not a number: not evaluated)"))
      << "\n\n";

  if (now) {
    out << "Thresholds at nonspam bias " << FormatSetting(current->nonSpamBias)
        << " and combination maximum " << current->combinationMax << ":\n"
        << "  threshold   nonspam flagged       spam missed\n";
    for (const float threshold : thresholds) {
      const SettingErrors* e =
          Find(table, threshold, current->nonSpamBias, current->combinationMax);
      if (e == nullptr) continue;
      char row[160];
      std::snprintf(row, sizeof row, "  %-9s %17s %17s\n", FormatSetting(threshold).c_str(),
                    Cell(e->nonSpamFlagged, e->nonSpam).c_str(),
                    Cell(e->spamMissed, e->spam).c_str());
      out << row;
    }
    out << "\n";
  }

  // The small addition keeps a product that falls just short of a whole number from losing one:
  // 0.29 * 100 is 28.999999999999996 in doubles and would floor to 28. The count is only for
  // display; SuggestSetting receives the rate itself, so the two must agree on how it is rounded.
  const std::size_t allowed = static_cast<std::size_t>(
      std::floor(line.maxFalsePositiveRate * static_cast<double>(nonSpam.size()) + 1e-9));
  char limit[32];
  std::snprintf(limit, sizeof limit, "%g%%", line.maxFalsePositiveRate * 100.0);
  out << "Best threshold with at most " << allowed << " nonspam wrongly flagged (" << limit
      << "), for each bias and combination maximum:\n"
      << "  bias  maximum  threshold   nonspam flagged       spam missed\n";
  SettingErrors reference;
  reference.bias = current->nonSpamBias;
  reference.combinationMax = current->combinationMax;
  for (const float bias : grid.biases) {
    for (const std::uint32_t maximum : grid.combinationMaxima) {
      std::vector<SettingErrors> column;
      // Only the threshold varies within a column, so the search below yields the best threshold
      // for this one pair of bias and maximum.
      for (const SettingErrors& e : table) {
        if (e.bias == bias && e.combinationMax == maximum) column.push_back(e);
      }
      const std::optional<SettingErrors> best =
          SuggestSetting(column, line.maxFalsePositiveRate, reference);
      char row[200];
      if (best) {
        std::snprintf(row, sizeof row, "  %-5s %7u  %-9s %17s %17s\n", FormatSetting(bias).c_str(),
                      maximum, FormatSetting(best->threshold).c_str(),
                      Cell(best->nonSpamFlagged, best->nonSpam).c_str(),
                      Cell(best->spamMissed, best->spam).c_str());
      } else {
        std::snprintf(row, sizeof row, "  %-5s %7u  (none within the limit)\n",
                      FormatSetting(bias).c_str(), maximum);
      }
      out << row;
    }
  }
  out << "\n";

  // The searches by column ran with only the current bias and maximum in `reference`; the search
  // of the whole table gets the current threshold too.
  reference.threshold = current->spamThreshold;
  const std::optional<SettingErrors> suggestion =
      SuggestSetting(table, line.maxFalsePositiveRate, reference);
  if (!suggestion) {
    out << "No setting of the grid wrongly flags at most " << allowed
        << " nonspam messages; the settings stay as they are.\n";
    out.flush();
    if (line.apply) Report("nothing to apply");
    // Finding no setting is a valid result of an evaluation, but a failure when the user asked for
    // one to be written.
    return line.apply ? 1 : 0;
  }
  out << "Suggested: "
      << SettingText(suggestion->threshold, suggestion->bias, suggestion->combinationMax) << "\n  "
      << ErrorsText(*suggestion) << "\n";
  // The order here is bias, maximum, threshold, unlike SettingText, which takes the threshold
  // first. Bias and threshold are both floats, so a swap would compile unnoticed.
  const FilterSettings suggested{suggestion->bias, suggestion->combinationMax,
                                 suggestion->threshold};
  if (!line.apply) {
    if (!(suggested == *current)) {
      out << "Run `corvane evaluate --apply` to write it to the filter settings.\n";
    }
    return 0;
  }
  // Flushed so that the report comes before the messages on standard error when both go to the
  // same terminal.
  out.flush();
  if (suggested == *current) {
    Report("the suggested setting is the current one; nothing to write");
    return 0;
  }
  if (!WriteFilterSettings(suggested, &error)) {
    Report(error);
    return 1;
  }
  // The note on training appears only when the bias changed: going from threshold 0.9 to 0.95
  // alone prints none, going from bias 2 to 2.5 does.
  Report("filter settings written: " +
         SettingText(suggested.spamThreshold, suggested.nonSpamBias, suggested.combinationMax) +
         (suggested.nonSpamBias != current->nonSpamBias
              ? "; the new bias factor takes effect at the next training (corvane train)"
              : ""));
  return 0;
}
