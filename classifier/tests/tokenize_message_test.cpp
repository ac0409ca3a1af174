/*
 * Feeds texts and specially built streams to TokenizeMessage and checks the tokens it hands to a
 * sink, in order and with repeats. The table covers the separator rules on plain strings. The
 * later tests cover the stream side: one that has failed beforehand, one almost used up, tokens
 * that cross chunk boundaries, short reads and a read error. A token reaches the sink only once a
 * separator follows it, so most texts end in a space.
 */
#include "tokenize_message.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace quastor {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

struct TokenList {
  std::vector<std::string> tokens;
  // Copies the bytes, because a view owns nothing and the tests look at the tokens after the
  // tokenizer has returned.
  void AddToken(std::string_view token) { tokens.emplace_back(token); }
};

std::vector<std::string> Tokenize(const std::string& text) {
  std::istringstream in(text);
  TokenList sink;
  EXPECT_TRUE(TokenizeMessage(in, sink));
  return sink.tokens;
}

struct TokenizerCase {
  const char* name;
  std::string text;
  std::vector<std::string> tokens;
};

class TokenizerTable : public ::testing::TestWithParam<TokenizerCase> {};

TEST_P(TokenizerTable, EmitsTokensInOrder) {
  EXPECT_THAT(Tokenize(GetParam().text), ElementsAreArray(GetParam().tokens));
}

// A period or comma joins only when it directly follows a digit in a token that is still numeric.
// In "1..2 " the first period follows 1 and joins, the second follows a period and separates,
// giving "1." and "2". In "A1,5 " the letter has already made the token non-numeric, so the comma
// splits it; in "9,a " the comma joins before the letter arrives.
INSTANTIATE_TEST_SUITE_P(
    Rules, TokenizerTable,
    ::testing::Values(
        TokenizerCase{
            "Numbers", "3.14 1,000,000 192.168.0.1 ", {"3.14", "1,000,000", "192.168.0.1"}},
        TokenizerCase{"PeriodAfterWordSeparates", "end. ", {"end"}},
        TokenizerCase{"PeriodAfterDigitJoins", "5. ", {"5."}},
        TokenizerCase{"SecondPeriodSeparates", "1..2 ", {"1.", "2"}},
        TokenizerCase{"LeadingPeriodDropped", ".5 ", {"5"}},
        TokenizerCase{"CommaAfterLetterDigitSeparates", "A1,5 ", {"A1", "5"}},
        TokenizerCase{"LetterAfterJoinedComma", "9,a ", {"9,a"}},
        TokenizerCase{"DollarMakesTokenNonNumeric", "$5.00 ", {"$5", "00"}},
        TokenizerCase{"PunctuationInWords", "x-ray don't $5! ", {"x-ray", "don't", "$5!"}},
        TokenizerCase{"PercentAndComma", "10.5% off, now!\n", {"10.5", "off", "now!"}},
        TokenizerCase{"OtherPunctuationSeparates", "a_b+c=d ", {"a", "b", "c", "d"}},
        TokenizerCase{"HyphensOnly", "--- ", {"---"}},
        TokenizerCase{"CaseIsKept", "FREE free Free ", {"FREE", "free", "Free"}},
        TokenizerCase{"LastWordWithoutSeparatorLost", "Hello", {}},
        TokenizerCase{"HighBytesSeparate", "caf\xE9 ", {"caf"}}, TokenizerCase{"Empty", "", {}},
        TokenizerCase{"NumberGoesOnAfterJoinedPeriod", "1.5.7 ", {"1.5.7"}},
        TokenizerCase{"RepeatsAllEmitted", "free free\tfree\r\n", {"free", "free", "free"}},
        TokenizerCase{"NulByteSeparates", std::string("a\0b ", 4), {"a", "b"}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(TokenizeMessage, FailedStreamYieldsNothingAndIsReported) {
  std::istringstream in("free money ");
  in.setstate(std::ios::failbit);
  TokenList sink;
  EXPECT_FALSE(TokenizeMessage(in, sink));
  EXPECT_THAT(sink.tokens, IsEmpty());
}

// Extracting "word" stops in front of the space, which keeps the stream good and leaves one
// separator to read. That yields no token, yet the result is true, since the stream was readable
// at the start.
TEST(TokenizeMessage, StreamAtEndIsReadableAndEndsFailed) {
  std::istringstream in("word ");
  std::string skip;
  in >> skip;  // at the end, but no read has failed yet
  ASSERT_TRUE(in.good());
  TokenList sink;
  EXPECT_TRUE(TokenizeMessage(in, sink));
  EXPECT_THAT(sink.tokens, IsEmpty());
  EXPECT_TRUE(in.eof());
  EXPECT_TRUE(in.fail());
}

TEST(TokenizeMessage, TokensSpanningChunksStayWhole) {
  // A long token across the chunk boundary, and a number whose period falls right on it.
  const std::string longToken(kStreamChunkSize + 10, 'x');
  // The padding puts "12." in the last three bytes of the first chunk and the 5 at the start of
  // the second. The long token then starts two bytes into the second chunk and runs past its end.
  std::string text(kStreamChunkSize - 3, ' ');
  text += "12.5 " + longToken + " ";
  const std::vector<std::string> tokens = Tokenize(text);
  EXPECT_THAT(tokens, ElementsAre("12.5", longToken));
}

// Hands out at most three bytes per call, as a slow device might.
class TrickleBuffer : public std::streambuf {
 public:
  explicit TrickleBuffer(std::string text) : text_(std::move(text)) {}

 protected:
  // Returns 0 only once the text is used up, so a count below n does not mean the end. The test
  // text arrives as "3.1", "4 h", "ell" and so on, which splits 3.14 between two reads.
  std::streamsize xsgetn(char* out, std::streamsize n) override {
    const std::size_t count =
        std::min<std::size_t>({static_cast<std::size_t>(n), 3, text_.size() - position_});
    text_.copy(out, count, position_);
    position_ += count;
    return static_cast<std::streamsize>(count);
  }
  int_type underflow() override { return traits_type::eof(); }

 private:
  std::string text_;
  std::size_t position_ = 0;
};

TEST(TokenizeMessage, ShortReadsAreNotTheEnd) {
  TrickleBuffer buffer("3.14 hello world ");
  std::istream in(&buffer);
  TokenList sink;
  EXPECT_TRUE(TokenizeMessage(in, sink));
  EXPECT_THAT(sink.tokens, ElementsAre("3.14", "hello", "world"));
}

// Fails part way through, as a broken device would.
class BrokenBuffer : public std::streambuf {
 protected:
  std::streamsize xsgetn(char* out, std::streamsize) override {
    // The first call delivers 14 bytes and the second throws, which the stream shows as badbit.
    // TokenizeMessage still returns true, so a caller has to look at the stream to learn of a read
    // error.
    if (calls_++ > 0) throw std::runtime_error("device gone");
    const std::string text = "good words bro";
    text.copy(out, text.size());
    return static_cast<std::streamsize>(text.size());
  }
  int_type underflow() override { return traits_type::eof(); }

 private:
  int calls_ = 0;
};

TEST(TokenizeMessage, ReadErrorEndsMessageKeepingEarlierTokens) {
  BrokenBuffer buffer;
  std::istream in(&buffer);
  TokenList sink;
  EXPECT_TRUE(TokenizeMessage(in, sink));
  EXPECT_THAT(sink.tokens, ElementsAre("good", "words"));  // the pending "bro" is dropped
  EXPECT_TRUE(in.bad());
}

}  // namespace
}  // namespace quastor
