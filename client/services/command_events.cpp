/*
 * Sorts the process's event records into errors, kept whole and in order, and information records,
 * kept per identifier as runs of equal texts. Receive does the sorting and prints the lines;
 * WritesBox then holds back a message box that would repeat the latest error, which the two pass
 * along in lastError_. The query methods read the same lists for a command's summary. One mutex
 * guards all of this state, because records can arrive on one thread while another asks.
 */
#include "command_events.h"
#include "platform/terminal_text.h"

#include <algorithm>
#include <ostream>
#include <utility>

#include "corvane_events.h"
#include "progress_line.h"
#include "unreadable_messages.h"

namespace {

// The text on one line: a record may hold line breaks, the console shows one line a record.
std::string OneLine(std::string text) {
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  return text;
}

}  // namespace

// The listener and the filter sit in the members declared last, so the mutex and the lists already
// exist when the first record comes in, perhaps before this constructor returns.
CommandEvents::CommandEvents(std::ostream& lines)
    : lines_(lines),
      previous_(SetEventLogListener([this](const EventRecord& record) { Receive(record); })),
      previousFilter_(
          SetConsoleMessageBoxFilter([this](const std::string&, const std::string& text,
                                            UINT type) { return WritesBox(text, type); })) {}

// Undone in the reverse order of the constructor and before the members go, since both lambdas
// hold `this`.
CommandEvents::~CommandEvents() {
  SetConsoleMessageBoxFilter(std::move(previousFilter_));
  SetEventLogListener(std::move(previous_));
}

bool CommandEvents::WritesBox(const std::string& text, UINT type) {
  const std::lock_guard lock(mutex_);
  // 0xF0 keeps the icon bits of `type` and drops the buttons: MB_YESNO | MB_ICONERROR is 0x14,
  // which masks to 0x10, MB_ICONERROR.
  if ((type & 0xF0) != MB_ICONERROR || lastError_.empty() || text != lastError_) return true;
  // One record silences one box: the same text shown again without a new record is written.
  lastError_.clear();
  return false;
}

void CommandEvents::Receive(const EventRecord& record) {
  const std::lock_guard lock(mutex_);
  if (record.type == EVENTLOG_ERROR_TYPE || record.type == EVENTLOG_WARNING_TYPE) {
    ProgressLine::ClearShown();
  }
  switch (record.type) {
    case EVENTLOG_ERROR_TYPE:
      errors_.push_back(record);
      if (record.eventId == kEventStoreUnreachable) {
        lastError_ = record.text;  // the command's summary tells it, and its box repeats it
        break;
      }
      // The counter moves only for unreadable messages. Were the limit 3, records 1 to 3 would get
      // their own lines, the 4th the closing kMoreUnreadable line and later ones none; all of them
      // are in errors_ by now.
      if (record.eventId == kEventMessageUnreadable && ++unreadable_ > kListedUnreadable) {
        if (unreadable_ == kListedUnreadable + 1) {
          lines_ << record.source << ": error: " << kMoreUnreadable << std::endl;
        }
        break;
      }
      lines_ << record.source << ": error: " << TerminalText(OneLine(record.text)) << std::endl;
      // Kept as it came, not as printed, because WritesBox compares it with the box's own text.
      lastError_ = record.text;
      break;
    case EVENTLOG_WARNING_TYPE:
      lines_ << record.source << ": warning: " << TerminalText(OneLine(record.text)) << std::endl;
      break;
    default: {
      NoteList& notes = notes_[record.eventId];
      ++notes.count;
      // Only the latest run can grow, which preserves the order: texts A, A, B, A become the runs
      // A×2, B×1, A×1 with a count of 4.
      if (!notes.runs.empty() && notes.runs.back().text == record.text) {
        ++notes.runs.back().count;
      } else {
        notes.runs.push_back(NoteRun{record.text, 1});
      }
      break;
    }
  }
}

long CommandEvents::Errors(DWORD eventId) const {
  const std::lock_guard lock(mutex_);
  return static_cast<long>(
      std::count_if(errors_.begin(), errors_.end(),
                    [eventId](const EventRecord& record) { return record.eventId == eventId; }));
}

long CommandEvents::Notes(DWORD eventId) const {
  const std::lock_guard lock(mutex_);
  const auto found = notes_.find(eventId);
  return found == notes_.end() ? 0 : found->second.count;
}

std::vector<std::string> CommandEvents::NoteTexts(DWORD eventId, long mark) const {
  const std::lock_guard lock(mutex_);
  const auto found = notes_.find(eventId);
  if (found == notes_.end() || mark >= found->second.count) return {};
  std::vector<std::string> texts;
  texts.reserve(static_cast<std::size_t>(found->second.count - std::max(mark, 0L)));
  long skipped = 0;
  // Unrolls the runs and drops the first `mark` texts: runs A×2, B×1, A×1 with mark 1 give A, B,
  // A.
  for (const NoteRun& run : found->second.runs) {
    for (long i = 0; i < run.count; ++i) {
      if (skipped++ >= mark) texts.push_back(run.text);
    }
  }
  return texts;
}

std::size_t CommandEvents::ErrorCount() const {
  const std::lock_guard lock(mutex_);
  return errors_.size();
}

std::vector<EventRecord> CommandEvents::ErrorsSince(std::size_t mark) const {
  const std::lock_guard lock(mutex_);
  // A mark at or past the end must stop here, as the iterator below would otherwise leave the
  // vector.
  if (mark >= errors_.size()) return {};
  return {errors_.begin() + static_cast<std::ptrdiff_t>(mark), errors_.end()};
}

std::vector<std::string> CommandEvents::ErrorTexts(DWORD eventId) const {
  const std::lock_guard lock(mutex_);
  std::vector<std::string> texts;
  for (const EventRecord& record : errors_) {
    if (record.eventId == eventId) texts.push_back(record.text);
  }
  return texts;
}
