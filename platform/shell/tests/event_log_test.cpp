/*
 * Drives the event log through its public functions, from registering a source through reporting
 * records to deregistering it. What was reported is observed either with a ScopedEventLogCapture
 * or, where no listener is set, by redirecting standard error. The standard error route depends on
 * no listener being left over from another test, so captures are local objects that end with their
 * test.
 */
#include "platform/event_log.h"

#include <gtest/gtest.h>

#include "standard_error_capture.h"
#include "testing/temp_dir.h"

namespace {

TEST(EventLogTest, RecordsReachTheListenerWithTheirStringsJoined) {
  const HEVENTSOURCE source = RegisterEventSource(nullptr, "Corvane");
  ASSERT_NE(source, nullptr);
  ScopedEventLogCapture capture;
  LPCSTR strings[] = {"Failed to move a message:", "No space left on device"};
  EXPECT_NE(ReportEvent(source, EVENTLOG_ERROR_TYPE, 0, 7, nullptr, 2, 0, strings, nullptr), 0);
  // Fatal on failure, since the lines below index the first record.
  ASSERT_EQ(capture.records().size(), 1u);
  EXPECT_EQ(capture.records()[0].source, "Corvane");
  EXPECT_EQ(capture.records()[0].type, EVENTLOG_ERROR_TYPE);
  EXPECT_EQ(capture.records()[0].eventId, 7u);
  EXPECT_EQ(capture.records()[0].text, "Failed to move a message: No space left on device");
  EXPECT_NE(DeregisterEventSource(source), 0);
}

TEST(EventLogTest, WithoutAListenerARecordIsOneLineOnStandardError) {
  const HEVENTSOURCE source = RegisterEventSource(nullptr, "Maildir");
  LPCSTR strings[] = {"skipped a link"};
  TempDir dir;
  StandardErrorCapture capture(dir);
  ReportEvent(source, EVENTLOG_WARNING_TYPE, 0, 1, nullptr, 1, 0, strings, nullptr);
  // Without a listener the event id is not shown: the line holds only the source, the kind and the
  // text.
  EXPECT_EQ(capture.Finish(), "Maildir: warning: skipped a link\n");
  DeregisterEventSource(source);
}

TEST(EventLogTest, BadArgumentsAreRefused) {
  EXPECT_EQ(RegisterEventSource("elsewhere", "Corvane"), nullptr);
  EXPECT_EQ(RegisterEventSource(nullptr, ""), nullptr);
  EXPECT_EQ(RegisterEventSource(nullptr, nullptr), nullptr);
  EXPECT_EQ(ReportEvent(nullptr, EVENTLOG_ERROR_TYPE, 0, 1, nullptr, 0, 0, nullptr, nullptr), 0);
  const HEVENTSOURCE source = RegisterEventSource(nullptr, "Corvane");
  ScopedEventLogCapture capture;
  // The null comes second, so the first string has already been joined when the record is refused;
  // the capture must still stay empty.
  LPCSTR missing[] = {"one", nullptr};
  EXPECT_EQ(ReportEvent(source, EVENTLOG_ERROR_TYPE, 0, 1, nullptr, 2, 0, missing, nullptr), 0);
  // A count of one with a null array is refused before the array is read.
  EXPECT_EQ(ReportEvent(source, EVENTLOG_ERROR_TYPE, 0, 1, nullptr, 1, 0, nullptr, nullptr), 0);
  EXPECT_TRUE(capture.records().empty());
  EXPECT_EQ(DeregisterEventSource(nullptr), 0);
  DeregisterEventSource(source);
}

TEST(EventLogTest, CapturesNestAndPutTheOuterListenerBack) {
  const HEVENTSOURCE source = RegisterEventSource(nullptr, "Corvane");
  LPCSTR first[] = {"first"};
  LPCSTR second[] = {"second"};
  ScopedEventLogCapture outer;
  {
    // The inner capture takes the outer one's place and does not share records with it, so "first"
    // never reaches the outer one.
    ScopedEventLogCapture inner;
    ReportEvent(source, EVENTLOG_WARNING_TYPE, 0, 1, nullptr, 1, 0, first, nullptr);
    EXPECT_EQ(inner.records().size(), 1u);
  }
  ReportEvent(source, EVENTLOG_WARNING_TYPE, 0, 1, nullptr, 1, 0, second, nullptr);
  // Exactly one record shows both that the outer listener is back and that it missed the record
  // sent while it was replaced.
  ASSERT_EQ(outer.records().size(), 1u);
  EXPECT_EQ(outer.records()[0].text, "second");
  DeregisterEventSource(source);
}

}  // namespace
