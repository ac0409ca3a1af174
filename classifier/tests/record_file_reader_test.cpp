/*
 * Writes small CSV texts to a temporary file, runs the reader over them and checks record counts,
 * traced line numbers and token counts. Read does the file work and leaves reader and trace in a
 * ReadResult, whose CountOf gives 0 for an absent token. The cases fix what ends a record and a
 * token.
 */
#include "record_file_reader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "testing/temp_dir.h"

namespace quastor {
namespace {

struct ReadResult {
  RecordFileReader reader;
  std::string trace;

  std::uint32_t CountOf(const std::string& token) {
    const std::size_t i = reader.tokenCounts().Find(token);
    return i == TokenCounts::kNotFound ? 0 : reader.tokenCounts().ValueAt(i);
  }
};

void Read(const std::string& content, ReadResult& result) {
  TempDir dir;
  const std::string path = dir.File("records.csv");
  WriteTextFile(path, content);
  std::ostringstream trace;
  result.reader.ReadRecordFile(path, trace);
  result.trace = trace.str();
}

TEST(RecordFileReader, CarriageReturnsEndRecords) {
  ReadResult r;
  Read("subject,body\r\nfree,money\r\nhello,there\r\n", r);
  EXPECT_EQ(r.reader.recordCount(), 3u);
  EXPECT_EQ(r.trace, "Lines: 1\nLines: 2\nLines: 3\n");
  EXPECT_EQ(r.CountOf("subject"), 1u);  // a header line is a record like any other
  EXPECT_EQ(r.CountOf("money"), 1u);
}

TEST(RecordFileReader, OpenRecordAndTokenAtEndAreNotCounted) {
  ReadResult r;
  Read("one two\r\nthree four", r);
  EXPECT_EQ(r.reader.recordCount(), 1u);
  EXPECT_EQ(r.CountOf("three"), 1u);
  EXPECT_EQ(r.CountOf("four"), 0u);
}

// The return inside the first field is text, so of three returns only two end records. The second
// record holds six quotes, an even number, so its field is closed when the last return comes.
TEST(RecordFileReader, QuotesHoldLineEnds) {
  ReadResult r;
  Read("\"line one\r\nline two\",x\r\n\"say \"\"hi\"\"\"\r\n", r);
  EXPECT_EQ(r.reader.recordCount(), 2u);
  EXPECT_EQ(r.CountOf("line"), 2u);
  EXPECT_EQ(r.CountOf("hi"), 1u);
}

TEST(RecordFileReader, LineFeedsAloneEndNoRecord) {
  ReadResult r;
  Read("a b\nc d\n", r);
  EXPECT_EQ(r.reader.recordCount(), 0u);
  EXPECT_EQ(r.trace, "");
  EXPECT_EQ(r.CountOf("d"), 1u);
}

// Unlike TokenizeMessage, which keeps 3.14 whole, the reader splits numbers too.
TEST(RecordFileReader, PeriodsAndCommasAlwaysSeparate) {
  ReadResult r;
  Read("3.14 1,5\r\n", r);
  EXPECT_EQ(r.CountOf("3"), 1u);
  EXPECT_EQ(r.CountOf("14"), 1u);
  EXPECT_EQ(r.CountOf("3.14"), 0u);
  EXPECT_EQ(r.CountOf("1"), 1u);
}

TEST(RecordFileReader, MissingFileLeavesReaderEmpty) {
  RecordFileReader reader;
  std::ostringstream trace;
  reader.ReadRecordFile("/nonexistent/records.csv", trace);
  EXPECT_EQ(reader.recordCount(), 0u);
  EXPECT_TRUE(reader.tokenCounts().empty());
}

}  // namespace
}  // namespace quastor
