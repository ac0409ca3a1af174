/*
 * Checks how CommandEvents gathers the records that are sent to the event log while it exists.
 * Report sends each record through the event log functions, as an add-in would, and the tests then
 * compare the lines printed to the stream with the counts and texts kept. Each CommandEvents has
 * to be made before the records it is to receive.
 */
#include "command_events.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using ::testing::ElementsAre;

void Report(WORD type, DWORD eventId, const char* text) {
  const HEVENTSOURCE source = RegisterEventSource(nullptr, "Corvane");
  LPCSTR strings[] = {text};
  ReportEvent(source, type, 0, eventId, nullptr, 1, 0, strings, nullptr);
  DeregisterEventSource(source);
}

// Information records of one identifier with equal texts are kept together as one run: their
// texts still come back one a record, in order, from any mark.
TEST(CommandEventsTest, NoteTextsComeBackOneARecordFromAnyMark) {
  std::ostringstream lines;
  const CommandEvents events(lines);
  // The runs are 2, 1 and 3 records long. Mark 1 below falls inside the first run, 3 on the start
  // of the third, 5 on its last record, and 6 is past the end.
  for (const char* text : {"moved", "moved", "left 1.host", "moved", "moved", "moved"}) {
    Report(EVENTLOG_INFORMATION_TYPE, 7, text);
  }
  // An equal text under another identifier must not be counted with the records of 7.
  Report(EVENTLOG_INFORMATION_TYPE, 8, "moved");
  EXPECT_EQ(events.Notes(7), 6);
  EXPECT_EQ(events.Notes(8), 1);
  EXPECT_THAT(events.NoteTexts(7),
              ElementsAre("moved", "moved", "left 1.host", "moved", "moved", "moved"));
  EXPECT_THAT(events.NoteTexts(7, 1),
              ElementsAre("moved", "left 1.host", "moved", "moved", "moved"));
  EXPECT_THAT(events.NoteTexts(7, 3), ElementsAre("moved", "moved", "moved"));
  EXPECT_THAT(events.NoteTexts(7, 5), ElementsAre("moved"));
  EXPECT_TRUE(events.NoteTexts(7, 6).empty());
  EXPECT_TRUE(events.NoteTexts(9).empty());
  // Information records are kept and counted, but print nothing.
  EXPECT_EQ(lines.str(), "");
}

TEST(CommandEventsTest, PrintsErrorsAndWarningsAndCountsEveryRecord) {
  std::ostringstream lines;
  {
    const CommandEvents events(lines);
    Report(EVENTLOG_ERROR_TYPE, 4, "cannot move 1.host: No space left on device");
    Report(EVENTLOG_WARNING_TYPE, 9, "the folder list\nis long");
    Report(EVENTLOG_INFORMATION_TYPE, 6, "1.host was read meanwhile");
    Report(EVENTLOG_INFORMATION_TYPE, 6, "2.host was deleted meanwhile");
    // The mark is 1 here, as the warning does not count as an error; the two errors that follow
    // are what ErrorsSince(mark) returns.
    const std::size_t mark = events.ErrorCount();
    Report(EVENTLOG_ERROR_TYPE, 3, "the spam folder Mailbox/\x1b[2J is missing");
    Report(EVENTLOG_ERROR_TYPE, 4, "cannot move 3.host: Permission denied");

    // On the printed line a line break becomes a space and an escape character is spelled out, so
    // one record stays one line. The kept text, checked further down, still has the raw character.
    EXPECT_EQ(lines.str(),
              "Corvane: error: cannot move 1.host: No space left on device\n"
              "Corvane: warning: the folder list is long\n"
              "Corvane: error: the spam folder Mailbox/\\x1b[2J is missing\n"
              "Corvane: error: cannot move 3.host: Permission denied\n");
    EXPECT_EQ(events.Errors(4), 2);
    EXPECT_EQ(events.Errors(3), 1);
    // Identifier 6 came only as information, so it shows up in Notes and not in Errors.
    EXPECT_EQ(events.Errors(6), 0);
    EXPECT_EQ(events.Notes(6), 2);
    EXPECT_EQ(events.ErrorCount(), 3u);
    EXPECT_THAT(events.ErrorTexts(4), ElementsAre("cannot move 1.host: No space left on device",
                                                  "cannot move 3.host: Permission denied"));
    ASSERT_EQ(events.ErrorsSince(mark).size(), 2u);
    EXPECT_EQ(events.ErrorsSince(mark)[0].text, "the spam folder Mailbox/\x1b[2J is missing");
    EXPECT_TRUE(events.ErrorsSince(3).empty());
  }
  // Gone, it puts the listener back that was there before.
  const ScopedEventLogCapture capture;
  {
    // This listener takes over from `capture` and is gone before the next record is sent, which
    // must then reach `capture`.
    std::ostringstream ignored;
    const CommandEvents events(ignored);
  }
  Report(EVENTLOG_ERROR_TYPE, 1, "after");
  ASSERT_EQ(capture.records().size(), 1u);
  EXPECT_EQ(capture.records()[0].text, "after");
}

}  // namespace
