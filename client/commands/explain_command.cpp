/*
 * Shows the score of a message and the tokens that decided it, using the settings and training a
 * scan would use. RunExplain loads both, then passes each message, from a store folder or a single
 * file, to one lambda that calls ExplainMail and hands the result to WriteText or WriteJson. Both
 * writers judge by the same strict comparison with the threshold, which must stay alike in the
 * two. Nothing is printed until the settings and training have proved usable.
 */
#include <cmath>
#include <cstdio>
#include <iostream>
#include <optional>
#include <sstream>

#include "commands.h"
#include "console.h"
#include "unreadable_messages.h"
#include "filter_settings.h"
#include "mail_texts.h"
#include "quastor.h"
#include "quastor_inspection.h"
#include "platform/terminal_text.h"
#include "scan_scoring.h"

namespace {

// A float as the classifier's trace writes it: at most 6 significant digits.
std::string Number(float value) {
  // printf may write a NaN with a sign, as "-nan"; this gives it one spelling.
  if (std::isnan(value)) return "nan";
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", static_cast<double>(value));
  return text;
}

std::string JsonString(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (byte < 0x20 || byte == 0x7f) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      quoted += escape;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

// JSON has no notation for NaN or infinity, so they become null.
std::string JsonNumber(float value) { return std::isfinite(value) ? Number(value) : "null"; }

// Created with an empty explanation, which RunExplain's lambda fills in before a writer sees it.
struct Explained {
  std::string source;  // the file, "-", or "FOLDER #n"
  FolderMessage message;
  QuastorExplanation explanation;
};

// A score equal to the threshold is not spam: 0.9 against 0.9 stays. A NaN score compares false
// and so is not spam either. Source, subject and tokens go through TerminalText, since they can
// hold text taken from mail.
void WriteText(std::ostream& out, const Explained& e, const FilterSettings& settings) {
  const bool spam = e.explanation.score > settings.spamThreshold;
  out << TerminalText(e.source);
  if (!e.message.subject.empty()) out << ": " << TerminalText(e.message.subject);
  out << "\n  score " << Number(e.explanation.score) << ", threshold "
      << FormatSetting(settings.spamThreshold) << ": "
      << (spam ? "spam, a scan would move it" : "not spam, a scan would leave it") << "\n";
  out << "  " << e.explanation.clues.size() << " of " << e.explanation.distinctTokens
      << " distinct tokens combined, most decisive first:\n";
  if (!e.explanation.clues.empty()) {
    out << "    probability      spam   nonspam  token\n";
  }
  for (const QuastorClue& clue : e.explanation.clues) {
    char row[96];
    // The star is joined to the number before padding, so that the columns stay aligned: an
    // unknown token shows as "0.4*".
    std::snprintf(row, sizeof row, "    %-11s %9u %9u  ",
                  (Number(clue.counts.probability) + (clue.counts.known ? "" : "*")).c_str(),
                  clue.counts.spamCount, clue.counts.nonSpamCount);
    out << row << TerminalText(clue.token) << "\n";
  }
  // A separate pass, so that the footnote comes once, after the rows, and only if one of them has
  // a star.
  bool unknown = false;
  for (const QuastorClue& clue : e.explanation.clues) unknown = unknown || !clue.counts.known;
  if (unknown) out << "  * not in the probability table: an unknown token counts 0.4\n";
}

// Writes one object on a line of its own; a folder therefore gives a sequence of lines, not a JSON
// array.
void WriteJson(std::ostream& out, const Explained& e, const FilterSettings& settings) {
  const bool spam = e.explanation.score > settings.spamThreshold;
  out << "{\"source\":" << JsonString(e.source) << ",\"subject\":" << JsonString(e.message.subject)
      << ",\"score\":" << JsonNumber(e.explanation.score)
      << ",\"threshold\":" << JsonNumber(settings.spamThreshold)
      << ",\"spam\":" << (spam ? "true" : "false")
      << ",\"distinctTokens\":" << e.explanation.distinctTokens << ",\"clues\":[";
  bool first = true;
  for (const QuastorClue& clue : e.explanation.clues) {
    out << (first ? "" : ",") << "{\"token\":" << JsonString(clue.token)
        << ",\"probability\":" << JsonNumber(clue.counts.probability)
        << ",\"known\":" << (clue.counts.known ? "true" : "false")
        << ",\"spamCount\":" << clue.counts.spamCount
        << ",\"nonSpamCount\":" << clue.counts.nonSpamCount << "}";
    first = false;
  }
  out << "]}\n";
}

}  // namespace

int RunExplain(const CommandLine& line) {
  std::string error;
  const std::optional<ScanScoring> scoring = ReadScanScoring(&error);
  if (!scoring) {
    Report(error);
    return 1;
  }
  const FilterSettings* const settings = &scoring->settings;
  Quastor filter;
  const TrainingDataCheck check = LoadCheckedTrainingData(filter, scoring->trainingFile);
  if (const std::string problem = TrainingProblem(check, scoring->trainingFile, false);
      !problem.empty()) {
    Report(problem);
    return 1;
  }
  ApplyFilterSettings(filter, *settings);

  std::ostream& out = std::cout;
  // Separates the text entries with blank lines and numbers a folder's messages. It rises only
  // once a message is explained, so "#3" is the third one explained, not necessarily the third in
  // the folder.
  std::size_t count = 0;
  const auto explain = [&](const std::string& source, FolderMessage&& message) {
    // The message is moved into `e` first, so its text must be read from there and no longer from
    // the parameter.
    Explained e{source, std::move(message), {}};
    std::istringstream text(e.message.text);
    e.explanation = ExplainMail(filter, text);
    if (line.json) {
      WriteJson(out, e, *settings);
    } else {
      if (count > 0) out << "\n";
      WriteText(out, e, *settings);
    }
    ++count;
    return true;
  };
  if (line.folder) {
    const std::unique_ptr<StoreSession> session = StoreSession::Open(&error);
    // Without a session the reading is skipped and `folder` stays empty, so the one test below
    // covers both failures, with `error` set by whichever step failed.
    const std::optional<FolderReading> folder =
        session ? ForEachFolderMessage(
                      session->Store(), *line.folder, line.limit,
                      [&](FolderMessage&& message) {
                        return explain(*line.folder + " #" + std::to_string(count + 1),
                                       std::move(message));
                      },
                      &error)
                : std::nullopt;
    if (!folder) {
      out.flush();
      Report(error);
      return 1;
    }
    // The readable messages have been explained by now; the run still fails, so that a script can
    // tell the output is incomplete.
    if (!folder->unreadable.empty()) {
      out.flush();
      UnreadableList unreadable;
      for (const std::string& text : folder->unreadable) unreadable.Add(text, Report);
      Report("explain: " + UnreadableSummary(unreadable.Texts()));
      return 1;
    }
  } else {
    std::optional<FolderMessage> message =
        ReadMessageFileText(line.message, scoring->maxPropertySize, &error);
    if (!message) {
      Report(error);
      return 1;
    }
    // The returned true asks for a next message and means nothing for a single file.
    explain(line.message, std::move(*message));
  }
  out.flush();
  return 0;
}
