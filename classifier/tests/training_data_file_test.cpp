/*
 * Checks the text format that stores the two corpora and the probability table: a header with
 * token and message counts followed by the token lines, once for nonspam and once for spam, then
 * the table's size and its lines. Formatting and piecewise writing are compared with each other,
 * and parsing the sections apart with parsing the whole. Parsing is lenient and keeps what it read
 * before a fault, while CheckTrainingData is strict and names the first wrong line.
 */
#include "training_data_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quastor {
namespace {

struct Loaded {
  TokenCorpus nonspam;
  TokenCorpus spam;
  TokenProbabilities table;

  explicit Loaded(const std::string& content) { ParseTrainingData(content, nonspam, spam, table); }

  float ProbabilityOf(const std::string& token) const {
    const std::size_t i = table.Find(token);
    // No stored probability in these tests is negative, so -1 marks a missing token without being
    // taken for a value.
    return i == TokenProbabilities::kNotFound ? -1.0f : table.ValueAt(i);
  }
};

TEST(TrainingDataFile, EmptyStateIsThreeLines) {
  EXPECT_EQ(FormatTrainingData(TokenCorpus(), TokenCorpus(), TokenProbabilities()),
            "0 0\r\n0 0\r\n0\r\n");
}

// Entries come out sorted by token, whatever the order of insertion. Six significant digits are
// written, so 2/3 becomes 0.666667 and reads back as that float, not as the original one: a saved
// table can differ slightly from the one in memory.
TEST(TrainingDataFile, ProbabilitiesInDefaultFloatFormat) {
  TokenProbabilities table;
  table["third"] = 2.0f / 3.0f;
  table["high"] = 0.99f;
  table["low"] = 0.01f;
  table["point8"] = 0.8f;
  EXPECT_EQ(FormatTrainingData(TokenCorpus(), TokenCorpus(), table),
            "0 0\r\n0 0\r\n4\r\nhigh 0.99\r\nlow 0.01\r\npoint8 0.8\r\nthird 0.666667\r\n");
  EXPECT_EQ(Loaded("0 0 0 0 1 third 0.666667").ProbabilityOf("third"), 0.666667f);
}

// The 10 and the 5 in the headers are message counts. Parsing steps over them and leaves both
// corpora at 0 messages; CheckTrainingData is what reports them.
TEST(TrainingDataFile, ReadsAnyWhiteSpaceAndIgnoresMessageCounts) {
  const Loaded loaded("2 10\nfree 1\n hello\t7\n1  5\r\n\r\nWIN 6\n1\nWIN 0.99\ntrailing junk");
  EXPECT_EQ(loaded.nonspam.CountOf("free"), 1u);
  EXPECT_EQ(loaded.nonspam.CountOf("hello"), 7u);
  EXPECT_EQ(loaded.spam.CountOf("WIN"), 6u);
  EXPECT_EQ(loaded.nonspam.messageCount(), 0u);
  EXPECT_EQ(loaded.spam.messageCount(), 0u);
  EXPECT_EQ(loaded.ProbabilityOf("WIN"), 0.99f);
}

// The header counts entries, not distinct tokens, so both lines for "a" are read. The second
// replaces the first: 4, not 5.
TEST(TrainingDataFile, LaterDuplicateWins) {
  EXPECT_EQ(Loaded("2 0 a 1 a 4 0 0 0").nonspam.CountOf("a"), 4u);
}

struct DamagedCase {
  const char* name;
  std::string content;
  std::uint32_t countOfA;  // in the nonspam corpus
  std::uint32_t countOfB;
  std::size_t tableSize;
};

class DamagedFile : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedFile, KeepsEntriesReadBeforeTheFault) {
  const Loaded loaded(GetParam().content);
  EXPECT_EQ(loaded.nonspam.CountOf("a"), GetParam().countOfA);
  EXPECT_EQ(loaded.nonspam.CountOf("b"), GetParam().countOfB);
  EXPECT_EQ(loaded.table.size(), GetParam().tableSize);
}

// Parsing stops at the first bad value and does not look for the next good pair: in "2 3 a 1b b 2"
// the entry for b is well formed but never stored. 4294967296 is 2^32, one more than a 32-bit
// count can hold. In the table, "b nan" comes second and leaves one entry, while "a inf" comes
// first and leaves none.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedFile,
    ::testing::Values(DamagedCase{"Empty", "", 0, 0, 0},
                      DamagedCase{"CutAfterToken", "2 3 a 1 b", 1, 0, 0},
                      DamagedCase{"CountNotANumber", "2 3 a 1 b x2 0 0 0", 1, 0, 0},
                      DamagedCase{"CountWithTrailingLetters", "2 3 a 1b b 2", 0, 0, 0},
                      DamagedCase{"NegativeCount", "2 3 a -1 b 2", 0, 0, 0},
                      DamagedCase{"CountBeyond32Bits", "1 3 a 4294967296", 0, 0, 0},
                      DamagedCase{"HeaderNotANumber", "x 3 a 1", 0, 0, 0},
                      DamagedCase{"ProbabilityNotANumber", "1 0 a 1 0 0 2 a 0.5 b nan", 1, 0, 1},
                      DamagedCase{"ProbabilityInfinite", "1 0 a 1 0 0 2 a inf b 0.5", 1, 0, 0},
                      DamagedCase{"FewerEntriesThanHeader", "5 0 a 1 b 2", 1, 2, 0}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Copies the entries in sorted order, so two maps filled in different orders compare equal when
// their contents do.
template <typename Value>
std::vector<std::pair<std::string, Value>> EntriesOf(const TokenMap<Value>& map) {
  std::vector<std::pair<std::string, Value>> entries;
  for (std::size_t i : map.Sorted()) entries.emplace_back(map.KeyAt(i), map.ValueAt(i));
  return entries;
}

// The table first and the corpora later, from the two sections, give what one parse of the
// whole content gives, whole or damaged anywhere.
TEST(TrainingDataFile, TheSectionsParsedApartEqualTheWhole) {
  for (const std::string content :
       {"2 10\r\nfree 1\r\nhello 7\r\n2 5\r\nWIN 6\r\nfree 4\r\n3\r\nWIN 0.99\r\nfree "
        "0.8\r\nhello 0.01\r\n",
        "2 10\nfree 1\n hello\t7\n1  5\r\n\r\nWIN 6\n1\nWIN 0.99\ntrailing junk",
        "2 0 a 1 a 4 1 0 a 2 2 a 0.5 a 0.25", "0 0 0 0 0", "0 0 0 0", "", "2 3 a 1 b",
        "2 3 a 1 b x2 0 0 0", "1 0 a 1 0 0 2 a 0.5 b nan", "1 0 a 1 0 0 2 a inf b 0.5",
        "5 0 a 1 b 2", "1 0 a 1 0 0 x a 0.5"}) {
    SCOPED_TRACE(content);
    const Loaded whole(content);
    TokenCorpus nonspam;
    TokenCorpus spam;
    TokenProbabilities table;
    const std::optional<std::size_t> corpora = TrainingCorporaLength(content);
    if (!corpora) {
      EXPECT_TRUE(whole.table.empty());  // only a content whose corpora read whole has a table
      continue;
    }
    ParseTrainingTable(std::string_view(content).substr(*corpora), table);
    // The same table goes in again although this part of the content has no table section. The
    // comparison below therefore also shows that the second call leaves the entries already there
    // alone.
    ParseTrainingData(std::string_view(content).substr(0, *corpora), nonspam, spam, table);
    EXPECT_EQ(EntriesOf(nonspam.tokenCounts()), EntriesOf(whole.nonspam.tokenCounts()));
    EXPECT_EQ(EntriesOf(spam.tokenCounts()), EntriesOf(whole.spam.tokenCounts()));
    EXPECT_EQ(EntriesOf(table), EntriesOf(whole.table));
  }
}

// The pieces make the content, none much beyond a piece's size, and the first write that
// fails ends the writing.
TEST(TrainingDataFile, WrittenInPiecesThatMakeTheContent) {
  TokenCorpus nonspam;
  TokenCorpus spam;
  TokenProbabilities table;
  for (int i = 0; i < 40000; ++i) {
    nonspam.SetCount("ham" + std::to_string(i), static_cast<std::uint32_t>(i));
    spam.SetCount("spam" + std::to_string(i), 3);
    table["word" + std::to_string(i)] = 0.25f;
  }
  std::vector<std::string> pieces;
  ASSERT_TRUE(WriteTrainingData(nonspam, spam, table, [&pieces](std::string_view piece) {
    pieces.emplace_back(piece);
    return true;
  }));
  std::string joined;
  for (const std::string& piece : pieces) {
    // A piece may run over by the line that fills it. The longest line here, such as "ham39999
    // 39999" with its line end, takes 16 bytes, well within the 64 allowed.
    EXPECT_LE(piece.size(), kTrainingDataPiece + 64);
    joined += piece;
  }
  EXPECT_GT(pieces.size(), 3u);
  EXPECT_EQ(joined, FormatTrainingData(nonspam, spam, table));

  // The first write succeeds and the second fails. A count that stays at 2 shows that no piece is
  // offered after the failure.
  int writes = 0;
  EXPECT_FALSE(WriteTrainingData(nonspam, spam, table,
                                 [&writes](std::string_view) { return ++writes < 2; }));
  EXPECT_EQ(writes, 2);
}

TEST(TrainingDataCheck, AFileTheEngineWroteIsWholeWithItsMessageCounts) {
  TokenCorpus nonspam;
  nonspam.SetCount("hello", 7);
  TokenCorpus spam;
  spam.SetCount("WIN", 6);
  spam.SetCount("free", 4);
  std::istringstream message("free WIN");
  for (int i = 0; i < 3; ++i) {
    // Reading the message to its end leaves the stream failed, and seekg does nothing on a failed
    // stream, so the state is cleared before rewinding.
    message.clear();
    message.seekg(0);
    spam.AddMessage(message);
  }
  TokenProbabilities table;
  table["WIN"] = 0.99f;
  table["hello"] = 0.01f;
  table["free"] = 2.0f / 3.0f;
  for (const std::string& content :
       {FormatTrainingData(nonspam, spam, table), FormatTrainingData(TokenCorpus(), spam, table)}) {
    const TrainingDataCheck check = CheckTrainingData(content);
    EXPECT_EQ(check.state, TrainingDataCheck::State::kWhole) << content;
    EXPECT_EQ(check.damagedLine, 0u);
    // SetCount adds tokens but no messages, so nonspam stays at 0; the three AddMessage calls give
    // spam its 3.
    EXPECT_EQ(check.nonSpamMessages, 0u);
    EXPECT_EQ(check.spamMessages, 3u);
  }
}

struct CheckCase {
  const char* name;
  std::string content;
  unsigned long damagedLine;  // 0: whole
};

class CheckedFile : public ::testing::TestWithParam<CheckCase> {};

// A file that passes loads whole; one that fails names the first line that is wrong.
TEST_P(CheckedFile, NamesTheFirstLineThatIsWrong) {
  const TrainingDataCheck check = CheckTrainingData(GetParam().content);
  // Every whole case has to carry the message counts of kGood, 4 and 2. A damaged file reports 0
  // for both, even when the fault comes after the headers.
  if (GetParam().damagedLine == 0) {
    EXPECT_EQ(check.state, TrainingDataCheck::State::kWhole);
    EXPECT_EQ(check.nonSpamMessages, 4u);
    EXPECT_EQ(check.spamMessages, 2u);
  } else {
    EXPECT_EQ(check.state, TrainingDataCheck::State::kDamaged);
    EXPECT_EQ(check.nonSpamMessages, 0u);
    EXPECT_EQ(check.spamMessages, 0u);
  }
  EXPECT_EQ(check.damagedLine, GetParam().damagedLine);
}

// Lines:              1        2          3        4           5       6            7
const std::string kGood = "1 4\r\na 3\r\n1 2\r\nb 5\r\n2\r\na 0.01\r\nb 0.99\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, CheckedFile,
    ::testing::Values(
        CheckCase{"Whole", kGood, 0},
        CheckCase{"LineFeedsAndBlanks", "1\t4\na  3\n1 2\nb 5\n2\na 0.01\nb +0.99", 0},
        CheckCase{"BlankLinesAfterTheTable", kGood + "\r\n \r\n", 0}, CheckCase{"Empty", "", 1},
        CheckCase{"CutAfterALine", kGood.substr(0, kGood.find("b 5")), 4},
        CheckCase{"CutInALine", kGood.substr(0, kGood.find("0.99")), 7},
        CheckCase{"CutBeforeTheLastLineEnd", kGood.substr(0, kGood.size() - 2), 0},
        CheckCase{"GarbageLine", "1 4\r\na 3\r\n\x01\x7f\xff garbage ##\r\nb 5\r\n2\r\n", 3},
        CheckCase{"BlankLineInASection", "1 4\r\n\r\na 3\r\n1 2\r\nb 5\r\n0\r\n", 2},
        CheckCase{"ProbabilitySeven", "1 4\r\na 3\r\n1 2\r\nb 5\r\n2\r\na 0.5\r\nb 7\r\n", 7},
        CheckCase{"ProbabilityBelowTheLowest", "1 4\r\na 3\r\n1 2\r\nb 5\r\n1\r\na 0.001\r\n", 6},
        CheckCase{"ProbabilityNotANumber", "1 4\r\na 3\r\n1 2\r\nb 5\r\n1\r\na nan\r\n", 6},
        CheckCase{"HeaderCountsMoreThanFollow", "2 4\r\na 3\r\n1 2\r\nb 5\r\n0\r\n", 4},
        CheckCase{"HeaderCountsFewerThanFollow", "1 4\r\na 3\r\nb 1\r\n1 2\r\nb 5\r\n0\r\n", 3},
        CheckCase{"TableCountsFewerThanFollow",
                  kGood.substr(0, kGood.find("2\r\na")) + "1\r\na 0.5\r\nb 0.5\r\n", 7},
        CheckCase{"MessageCountMissing", "1\r\na 3\r\n1 2\r\nb 5\r\n0\r\n", 1},
        CheckCase{"CountBeyond32Bits", "1 4\r\na 4294967296\r\n1 2\r\nb 5\r\n0\r\n", 2},
        CheckCase{"ThreeFieldsOnALine", "1 4\r\na 3 3\r\n1 2\r\nb 5\r\n0\r\n", 2}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
}  // namespace quastor
