// The exported class, as a program linking libquastor.so uses it.
#include "quastor.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>

#include "testing/temp_dir.h"

namespace {

// Captures what the classifier writes to standard output.
class CapturedOutput {
 public:
  // rdbuf installs the new buffer and returns the old one, which is kept for the destructor.
  // Captures may nest, provided they end in reverse order, as scoped objects do.
  CapturedOutput() : saved_(std::cout.rdbuf(captured_.rdbuf())) {}
  ~CapturedOutput() { std::cout.rdbuf(saved_); }
  std::string str() const { return captured_.str(); }

 private:
  // Declared before saved_ so that it is already constructed when the initializer of saved_ hands
  // its buffer to std::cout.
  std::ostringstream captured_;
  std::streambuf* saved_;
};

// The trace ProcessMail writes is captured and dropped, which keeps it out of the test output and
// out of a capture around the call.
float Score(Quastor& q, const std::string& text) {
  CapturedOutput quiet;
  std::istringstream in(text);
  return q.ProcessMail(in);
}

void AddNonSpam(Quastor& q, const std::string& text) {
  std::istringstream in(text);
  q.AddNonSpam(in);
}

void AddSpam(Quastor& q, const std::string& text) {
  std::istringstream in(text);
  q.AddSpam(in);
}

// 10 nonspam messages holding hello 7 times and free once; 5 spam messages holding free 4
// times and WIN 6 times.
void TrainExample(Quastor& q) {
  q.StartTraining();
  // Seven messages of hello, one of free and two empty ones. The empty ones add no token but still
  // count as messages, which makes the 10.
  for (int i = 0; i < 10; ++i) AddNonSpam(q, i < 7 ? "hello " : i == 7 ? "free " : "");
  // Four messages with one WIN each and a fifth with two give WIN 6; free occurs in the first four
  // only.
  for (int i = 0; i < 5; ++i) AddSpam(q, i < 4 ? "free WIN " : "WIN WIN ");
  q.EndTraining();
}

// What saving TrainExample produces: for nonspam and then spam, a line with the number of distinct
// tokens and of messages, followed by each token's count; then the number of probabilities and the
// probabilities. Tokens are in byte order, so the capitals of WIN come before free.
const char kExampleFile[] =
    "2 10\r\nfree 1\r\nhello 7\r\n"
    "2 5\r\nWIN 6\r\nfree 4\r\n"
    "3\r\nWIN 0.99\r\nfree 0.8\r\nhello 0.01\r\n";

TEST(Quastor, UntrainedEngineScoresEveryTokenAsUnknown) {
  TempDir dir;
  for (Quastor q : {Quastor(), Quastor(""), Quastor(dir.File("absent.dat"))}) {
    EXPECT_EQ(Score(q, ""), 0.5f);
    EXPECT_EQ(Score(q, "word "), 0.4f);
  }
}

TEST(Quastor, ConstructorLoadsTrainingFile) {
  TempDir dir;
  WriteTextFile(dir.File("t.dat"), kExampleFile);
  Quastor q(dir.File("t.dat"));
  EXPECT_EQ(Score(q, "WIN "), 0.99f);
}

// A copy refers to the same engine and does not duplicate it, so training through one object is
// seen through the others.
TEST(Quastor, CopiesAndAssignmentShareOneEngine) {
  Quastor a;
  {
    Quastor b;
    b = a;
    Quastor c(b);
    TrainExample(c);
    EXPECT_EQ(Score(a, "WIN "), 0.99f);
    b = b;  // self-assignment changes nothing
    EXPECT_EQ(Score(b, "WIN "), 0.99f);
    // Assigning detaches b alone. The new engine is untrained, so WIN is an unknown word to it.
    b = Quastor();  // b leaves the shared engine; a and c keep it
    EXPECT_EQ(Score(b, "WIN "), 0.4f);
  }
  // b and c are gone by now; the engine lives on for as long as a refers to it.
  EXPECT_EQ(Score(a, "WIN "), 0.99f);
}

TEST(Quastor, CombinationMaxZeroGivesNoEvidence) {
  Quastor q;
  TrainExample(q);
  q.SetCombinationMax(0);
  EXPECT_EQ(Score(q, "WIN free "), 0.5f);
}

TEST(Quastor, BiasTakesEffectAtNextProbabilityComputation) {
  Quastor q;
  TrainExample(q);
  q.SetNonSpamBiasFactor(1.0f);
  // Still the value computed with the default bias of 2: 0.8 / (0.8 + 0.2).
  EXPECT_EQ(Score(q, "free "), 0.8f);
  q.EndTraining();
  // With a bias of 1, the 1 in 10 nonspam messages weighs 0.1 instead of 0.2, so the result rises
  // to about 0.889.
  EXPECT_EQ(Score(q, "free "), 0.8f / (0.8f + 0.1f));
}

TEST(Quastor, ProcessMailTracesCombinedTokens) {
  Quastor q;
  TrainExample(q);
  CapturedOutput out;
  std::istringstream in("free WIN unknown ");
  const float score = q.ProcessMail(in);
  // The lines follow the distance from 0.5, which is 0.49, 0.3 and 0.1, and not the order of the
  // words in the message.
  EXPECT_EQ(out.str(), "prob: 0.99 : WIN\nprob: 0.8 : free\nprob: 0.4 : unknown\n");
  // Worked out: 0.3168 / (0.3168 + 0.0012) is about 0.9962.
  const float p = 0.99f * 0.8f * 0.4f;
  const float complement = (1.0f - 0.99f) * (1.0f - 0.8f) * (1.0f - 0.4f);
  EXPECT_FLOAT_EQ(score, p / (p + complement));
}

// The engine scores one message after another with the same scorer: nothing of an earlier
// message (its tokens, its candidates) reaches the next one's score or trace.
TEST(Quastor, EachMessageScoresAsIfItWereTheFirst) {
  const std::string message = "WIN unknown free WIN ";
  Quastor fresh;
  TrainExample(fresh);
  // Stays in place until the test ends. The captures in the loop nest inside it, so their output
  // does not mix with this one.
  CapturedOutput first;
  std::istringstream alone(message);
  const float scoreAlone = fresh.ProcessMail(alone);
  const std::string traceAlone = first.str();

  Quastor used;
  TrainExample(used);
  std::string large;
  // 20000 distinct tokens make the scorer hold far more than the short message needs, so that
  // leftovers of a large message would show in the next one.
  for (int i = 0; i < 20000; ++i) large += "token" + std::to_string(i) + " ";
  for (const std::string& earlier : {std::string("free hello other "), large}) {
    Score(used, earlier);
    CapturedOutput out;
    // Reading consumes a stream, so each pass needs a new one over the same text.
    std::istringstream again(message);
    EXPECT_EQ(used.ProcessMail(again), scoreAlone);
    EXPECT_EQ(out.str(), traceAlone);
  }
}

TEST(Quastor, TrainingCountsOccurrencesAndReadableMessages) {
  TempDir dir;
  Quastor q;
  q.StartTraining();
  AddSpam(q, "buy buy buy ");
  std::istringstream failed("buy ");
  // A message whose stream has failed counts neither as a message nor for its words, so the file
  // below shows one message and buy 3.
  failed.setstate(std::ios::failbit);
  q.AddSpam(failed);
  q.SaveTrainingData(dir.File("t.dat"));
  // The last line is 0 because EndTraining was never called: the counts are saved, but no
  // probability has been computed.
  EXPECT_EQ(ReadTextFile(dir.File("t.dat")), "0 0\r\n1 1\r\nbuy 3\r\n0\r\n");
}

TEST(Quastor, StartThenEndTrainingLeavesEmptyTable) {
  TempDir dir;
  Quastor q;
  TrainExample(q);
  // Starting drops the counts and probabilities of the earlier training, not just its message
  // totals.
  q.StartTraining();
  q.EndTraining();
  q.SaveTrainingData(dir.File("t.dat"));
  EXPECT_EQ(ReadTextFile(dir.File("t.dat")), "0 0\r\n0 0\r\n0\r\n");
}

TEST(Quastor, SavesTheExampleFileByteForByte) {
  TempDir dir;
  Quastor q;
  TrainExample(q);
  q.SaveTrainingData(dir.File("t.dat"));
  EXPECT_EQ(ReadTextFile(dir.File("t.dat")), kExampleFile);
}

TEST(Quastor, SaveLoadSaveKeepsAllButMessageCounts) {
  TempDir dir;
  Quastor q;
  TrainExample(q);
  q.SetCombinationMax(1);
  // Set after the probabilities were computed, so the saved file is not affected by it.
  q.SetNonSpamBiasFactor(0.0f);
  q.SaveTrainingData(dir.File("first.dat"));

  Quastor loaded;
  loaded.SetCombinationMax(1);
  loaded.LoadTrainingData(dir.File("first.dat"));
  loaded.SaveTrainingData(dir.File("second.dat"));
  std::string expected = kExampleFile;
  // A load brings back tokens, counts and probabilities but starts both message totals at 0, so
  // the second save differs from the first in these two numbers only.
  expected.replace(expected.find("2 10"), 4, "2 0");
  expected.replace(expected.find("2 5"), 3, "2 0");
  EXPECT_EQ(ReadTextFile(dir.File("second.dat")), expected);
  // Settings are neither saved nor loaded: the loaded engine kept its own combination max.
  EXPECT_EQ(Score(loaded, "hello WIN "), 0.01f);
}

TEST(Quastor, LoadingTakesLineFeedsAsCarriageReturnLineFeeds) {
  TempDir dir;
  std::string lfOnly = kExampleFile;
  // Erases one carriage return per round until find reports none, leaving bare line feeds.
  for (std::size_t at; (at = lfOnly.find('\r')) != std::string::npos;) lfOnly.erase(at, 1);
  WriteTextFile(dir.File("lf.dat"), lfOnly);
  Quastor q(dir.File("lf.dat"));
  // Saving writes carriage returns again, so the reference is loaded from a file with the usual
  // line ends.
  q.SaveTrainingData(dir.File("crlf.dat"));
  Quastor reference(dir.File("crlf.dat"));
  EXPECT_EQ(Score(q, "free hello "), Score(reference, "free hello "));
  EXPECT_EQ(Score(q, "free "), 0.8f);
}

TEST(Quastor, LoadKeepsTrainingWhenFileMissingAndEmptiesOnEmptyFile) {
  TempDir dir;
  Quastor q;
  TrainExample(q);
  q.LoadTrainingData(dir.File("absent.dat"));
  EXPECT_EQ(Score(q, "WIN "), 0.99f);
  q.LoadTrainingData(dir.path().string());  // a directory is no training file
  EXPECT_EQ(Score(q, "WIN "), 0.99f);

  // Unlike a missing file, an empty one can be read, so it replaces the training with an empty
  // one.
  WriteTextFile(dir.File("empty.dat"), "");
  q.LoadTrainingData(dir.File("empty.dat"));
  EXPECT_EQ(Score(q, "WIN "), 0.4f);
  q.SaveTrainingData(dir.File("after.dat"));
  EXPECT_EQ(ReadTextFile(dir.File("after.dat")), "0 0\r\n0 0\r\n0\r\n");
}

TEST(Quastor, EndTrainingAfterLoadKeepsEntriesThatNoLongerQualify) {
  TempDir dir;
  // No tokens and no messages on either side, but one stored probability: the entry for old has no
  // counts behind it.
  WriteTextFile(dir.File("t.dat"), "0 0\r\n0 0\r\n1\r\nold 0.7\r\n");
  Quastor q(dir.File("t.dat"));
  // No StartTraining here, since that would drop the loaded entry; the words are added to what was
  // loaded.
  AddSpam(q, "new new new new new ");
  q.EndTraining();
  EXPECT_EQ(Score(q, "old "), 0.7f);
  // 5 occurrences in 1 spam message and 0 over 0 nonspam messages: both ratios count as 1.
  EXPECT_EQ(Score(q, "new "), 0.5f);
}

TEST(Quastor, FailedSaveLeavesOldFileUntouched) {
  TempDir dir;
  WriteTextFile(dir.File("t.dat"), kExampleFile);
  Quastor q;
  q.SaveTrainingData(dir.File("absent/t.dat"));
  // Here the parent directory exists and it is the target that is unsuitable, the other way for a
  // save to fail.
  q.SaveTrainingData(dir.path().string());  // the directory itself cannot be replaced
  EXPECT_EQ(ReadTextFile(dir.File("t.dat")), kExampleFile);
  EXPECT_TRUE(std::filesystem::is_directory(dir.path()));
}

TEST(Quastor, TrainFromRecordFilesMatchesStreamTraining) {
  TempDir dir;
  // Three records: the quoted one runs over a line end, which belongs to its text and does not
  // start a new message.
  WriteTextFile(dir.File("spam.csv"), "WIN WIN free\r\n\"WIN\r\nWIN free\"\r\nfree WIN WIN\r\n");
  // The last line has no line end and does not become a third message. Its text joins the second
  // one, where trailing counts and words, followed by no delimiter, does not.
  WriteTextFile(dir.File("ham.csv"), "hello hello\r\nhello free hello\r\ntrailing words");
  Quastor bulk;
  std::string trace;
  {
    CapturedOutput out;
    bulk.Train(dir.File("spam.csv"), dir.File("ham.csv"));
    trace = out.str();
  }
  EXPECT_EQ(trace, "Lines: 1\nLines: 2\nLines: 1\nLines: 2\nLines: 3\n");  // nonspam first
  bulk.SaveTrainingData(dir.File("bulk.dat"));

  Quastor streamed;
  streamed.StartTraining();
  // Spam goes in first here while the bulk training takes nonspam first; the order of the two
  // sides must not show in the result.
  for (const char* m : {"WIN WIN free ", "WIN\r\nWIN free ", "free WIN WIN "}) AddSpam(streamed, m);
  for (const char* m : {"hello hello ", "hello free hello trailing "}) AddNonSpam(streamed, m);
  streamed.EndTraining();
  streamed.SaveTrainingData(dir.File("streamed.dat"));
  EXPECT_EQ(ReadTextFile(dir.File("bulk.dat")), ReadTextFile(dir.File("streamed.dat")));
}

TEST(Quastor, TrainWithUnreadableFilesEmptiesEverything) {
  TempDir dir;
  Quastor q;
  TrainExample(q);
  // Training from files starts afresh before it reads them, so the earlier example is lost even
  // though neither file can be opened.
  q.Train(dir.File("absent1"), dir.File("absent2"));
  q.SaveTrainingData(dir.File("t.dat"));
  EXPECT_EQ(ReadTextFile(dir.File("t.dat")), "0 0\r\n0 0\r\n0\r\n");
}

}  // namespace
