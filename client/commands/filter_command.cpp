// corvane filter: one message from standard input to standard output, for a delivery agent,
// with the verdict of a scan in two header fields.
//
// The message is read once. Its start, up to the size a scan reads of a message ("Max Property
// Size" and one byte more, which tells a larger message), is held in memory and scored; then
// that start passes on with the fields put in, and the rest streams through from standard
// input. Every failure passes on the message exactly as it came and exits 75, so that the
// delivery agent retries or delivers it unfiltered; the settings and the training are found
// before the message is read, so that most failures need hold nothing back.
#include "filter_command.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "console.h"
#include "message_file_text.h"
#include "quastor.h"
#include "quastor_inspection.h"
#include "quastor_training_index.h"
#include "scan_scoring.h"
#include "spam_header_fields.h"

namespace {

constexpr int kExitSpam = 0;
constexpr int kExitNonSpam = 1;

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return true;
}

// Reads up to `size` bytes of standard input into `buffer`: the count, 0 at its end, or -1
// with errno set.
ssize_t ReadInput(char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(STDIN_FILENO, buffer, size);
    if (got >= 0 || errno != EINTR) return got;
  }
}

// The message as it is read: what has come so far, and the same with the old X-Spam fields
// taken out, which is the text scored.
struct MessageStart {
  std::string original;
  std::string scored;
  bool ended = false;      // standard input has ended: `original` is all of the message
  bool passingOn = false;  // the filtered message has begun to go out
};

// The failure path: what was read, then the rest of standard input, unchanged; exit 75.
int PassOnUnchanged(const std::string& original, const std::string& why, bool scoreOnly) {
  Report("filter: " + why + "; the message is passed on unchanged");
  if (scoreOnly) return kExitTemporaryFailure;
  if (!WriteAll(STDOUT_FILENO, original)) return kExitTemporaryFailure;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ReadInput(buffer, sizeof buffer);
    if (got <= 0) break;
    if (!WriteAll(STDOUT_FILENO, std::string_view(buffer, static_cast<std::size_t>(got)))) break;
  }
  return kExitTemporaryFailure;
}

// Reads the start of the message: until the text scored has more than `limit` bytes (a scan
// reads no more of a message than that and one byte), or the input ends. The original may hold
// more, by the X-Spam fields taken out; past twice the limit it stops all the same, so that a
// message of nothing but such fields cannot fill the memory. False, with errno, when standard
// input cannot be read.
bool ReadMessageStart(std::size_t limit, MessageStart* start) {
  SpamHeaderFields cleaner({});
  char buffer[65536];
  while (start->scored.size() <= limit && start->original.size() <= 2 * limit + 1) {
    const ssize_t got = ReadInput(buffer, sizeof buffer);
    if (got < 0) return false;
    if (got == 0) {
      cleaner.Finish(start->scored);
      start->ended = true;
      return true;
    }
    const std::string_view bytes(buffer, static_cast<std::size_t>(got));
    start->original.append(bytes);
    cleaner.Feed(bytes, start->scored);
  }
  return true;
}

// The text a scan would score for a message file holding `bytes`; nothing, with `*error`,
// when it cannot be had.
std::optional<std::string> ScanTextOf(const std::string& bytes, ULONG maxPropertySize,
                                      std::string* error) {
  const int file = ::memfd_create("corvane-filter", MFD_CLOEXEC);
  if (file < 0 || !WriteAll(file, bytes)) {
    *error = std::string("cannot hold the message: ") + std::strerror(errno);
    if (file >= 0) ::close(file);
    return std::nullopt;
  }
  std::optional<FolderMessage> message =
      MessageFileText(file, maxPropertySize, "the message", error);
  ::close(file);
  if (!message) return std::nullopt;
  return std::move(message->text);
}

// "0.90" for 0.9, "0.925" for 0.925: at least two decimals, and all the digits there are.
std::string ThresholdText(float threshold) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", static_cast<double>(threshold));
  std::string shown = text;
  const std::size_t point = shown.find('.');
  if (point == std::string::npos) return shown + ".00";
  while (shown.size() - point < 3) shown += '0';
  return shown;
}

std::string StatusField(bool spam, float score, float threshold) {
  char number[32];
  if (std::isnan(score)) {
    std::snprintf(number, sizeof number, "nan");
  } else {
    std::snprintf(number, sizeof number, "%.4f", static_cast<double>(score));
  }
  return std::string("X-Spam-Status: ") + (spam ? "Yes" : "No") + ", score=" + number +
         " threshold=" + ThresholdText(threshold);
}

int Filter(bool scoreOnly, MessageStart& start) {
  std::string error;
  const std::optional<ScanScoring> scoring = ReadScanScoring(&error);
  if (!scoring) return PassOnUnchanged(start.original, error, scoreOnly);

  if (!ReadMessageStart(scoring->maxPropertySize, &start)) {
    return PassOnUnchanged(start.original,
                           std::string("cannot read standard input: ") + std::strerror(errno),
                           scoreOnly);
  }
  const std::optional<std::string> text =
      ScanTextOf(start.scored, scoring->maxPropertySize, &error);
  if (!text) return PassOnUnchanged(start.original, error, scoreOnly);

  Quastor filter;
  const MessageTrainingLoad load = LoadTrainingForMessage(filter, scoring->trainingFile, *text);
  if (const std::string problem = TrainingProblem(load.check, scoring->trainingFile, true);
      !problem.empty()) {
    return PassOnUnchanged(start.original, problem, scoreOnly);
  }
  ApplyFilterSettings(filter, scoring->settings);
  std::istringstream scored(*text);
  // The score ProcessMail gives, without its trace lines: standard output carries the message.
  const float score = ScoreMailQuietly(filter, scored, {scoring->settings.combinationMax}).front();
  const bool spam = score > scoring->settings.spamThreshold;
  const std::string status = StatusField(spam, score, scoring->settings.spamThreshold);

  if (scoreOnly) {
    if (!WriteAll(STDOUT_FILENO, status + "\n")) return kExitTemporaryFailure;
    return spam ? kExitSpam : kExitNonSpam;
  }
  SpamHeaderFields fields({std::string("X-Spam-Flag: ") + (spam ? "YES" : "NO"), status});
  start.passingOn = true;
  std::string out;
  fields.Feed(start.original, out);
  start.original.clear();
  start.original.shrink_to_fit();
  char buffer[65536];
  bool ended = start.ended;
  while (!ended) {
    if (!WriteAll(STDOUT_FILENO, out)) break;
    out.clear();
    const ssize_t got = ReadInput(buffer, sizeof buffer);
    if (got < 0) {
      // Part of the message has gone out already: the delivery agent must not keep it.
      Report(std::string("filter: cannot read standard input: ") + std::strerror(errno));
      return kExitTemporaryFailure;
    }
    if (got == 0) ended = true;
    fields.Feed(std::string_view(buffer, static_cast<std::size_t>(got)), out);
  }
  if (ended) fields.Finish(out);
  if (!ended || !WriteAll(STDOUT_FILENO, out)) {
    Report(std::string("filter: cannot write standard output: ") + std::strerror(errno));
    return kExitTemporaryFailure;
  }
  return 0;
}

}  // namespace

int RunFilter(bool scoreOnly) {
  MessageStart start;
  try {
    return Filter(scoreOnly, start);
  } catch (const std::bad_alloc&) {
    if (start.passingOn) {
      Report("filter: out of memory while the message was passed on");
      return kExitTemporaryFailure;
    }
    return PassOnUnchanged(start.original, "out of memory", scoreOnly);
  }
}
