// The exported inspection functions, as a program linking libquastor.so uses them.
#include "quastor_inspection.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "testing/temp_dir.h"
#include "testing/hand_checked_training.h"

namespace {

// The hand-checked training, with the bias factor `bias` (2: WIN 0.99, free 0.8, hello 0.01).
Quastor Trained(float bias = 2.0f) {
  Quastor q;
  // The bias is set before training because it enters the probabilities when they are computed; a
  // later change would not touch them by itself.
  q.SetNonSpamBiasFactor(bias);
  TrainHandChecked(q);
  return q;
}

// What ProcessMail returns for `text`, and what it wrote to std::cout.
float Processed(Quastor& q, const std::string& text, std::string* trace = nullptr) {
  std::ostringstream captured;
  // Swaps the buffer of std::cout for the duration of the call. It has to be put back before
  // captured goes out of scope, or std::cout would be left writing to a destroyed buffer.
  std::streambuf* const old = std::cout.rdbuf(captured.rdbuf());
  std::istringstream message(text);
  const float score = q.ProcessMail(message);
  std::cout.rdbuf(old);
  if (trace != nullptr) *trace = captured.str();
  return score;
}

// One expected entry of an explanation. For a token the training does not know, known is false,
// both counts are 0 and the probability is 0.4.
struct ExpectedClue {
  std::string token;
  float probability;
  bool known;
  std::uint32_t spam;
  std::uint32_t nonSpam;
};

TEST(QuastorInspection, ExplainGivesTheCombinedTokensWithTheirNumbers) {
  Quastor q = Trained();
  // Six words but four distinct tokens; the repeated hello and other must neither weigh twice nor
  // appear twice.
  const std::string text = "other hello free WIN hello other ";
  struct Case {
    unsigned long combinationMax;
    std::vector<ExpectedClue> clues;
    float score;
  };
  // hello and WIN are equally interesting (0.49); hello occurs first. other is unknown (0.4).
  const std::vector<ExpectedClue> all = {{"hello", 0.01f, true, 0, 7},
                                         {"WIN", 0.99f, true, 6, 0},
                                         {"free", 0.8f, true, 4, 1},
                                         {"other", 0.4f, false, 0, 0}};
  // At 3 the unknown word drops out and free alone decides, giving 0.8. At 2 only the cancelling
  // pair is left, and at 0 nothing is, so both give 0.5.
  const Case cases[] = {
      // 0.8 * 0.4 against 0.2 * 0.6, since hello and WIN cancel: 0.32 / 0.44.
      {15, all, 0.32f / 0.44f},
      {3, {all[0], all[1], all[2]}, 0.8f},
      {2, {all[0], all[1]}, 0.5f},
      {0, {}, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.combinationMax);
    // The maximum applies when a message is scored, so one trained filter serves all the cases
    // without being trained again.
    q.SetCombinationMax(c.combinationMax);
    std::string trace;
    const float processed = Processed(q, text, &trace);
    std::ostringstream before;
    std::streambuf* const old = std::cout.rdbuf(before.rdbuf());
    std::istringstream message(text);
    const QuastorExplanation explanation = ExplainMail(q, message);
    std::cout.rdbuf(old);

    EXPECT_EQ(explanation.score, processed);  // the same number, bit for bit
    // The hand-worked value is computed along another path and may differ in the last bits, so it
    // gets a tolerance, while the two library paths must agree exactly.
    EXPECT_NEAR(explanation.score, c.score, 1e-6f);
    // The number of distinct tokens is that of the message, whatever the maximum; it stays 4 even
    // when no token is combined.
    EXPECT_EQ(explanation.distinctTokens, 4u);
    EXPECT_EQ(before.str(), "");  // no trace line
    // Stops the test on a mismatch, since the loop below indexes both lists by the same i.
    ASSERT_EQ(explanation.clues.size(), c.clues.size());
    std::string expectedTrace;
    for (std::size_t i = 0; i < c.clues.size(); ++i) {
      const QuastorClue& got = explanation.clues[i];
      const ExpectedClue& want = c.clues[i];
      EXPECT_EQ(got.token, want.token) << i;
      EXPECT_EQ(got.counts.probability, want.probability) << want.token;
      EXPECT_EQ(got.counts.known, want.known) << want.token;
      EXPECT_EQ(got.counts.spamCount, want.spam) << want.token;
      EXPECT_EQ(got.counts.nonSpamCount, want.nonSpam) << want.token;
      std::ostringstream line;
      // A stream with default formatting prints the float as the trace does, with up to six
      // significant digits, for example "prob: 0.8 : free".
      line << "prob: " << want.probability << " : " << want.token << "\n";
      expectedTrace += line.str();
    }
    // ProcessMail combined the same tokens in the same order.
    EXPECT_EQ(trace, expectedTrace);
  }
}

TEST(QuastorInspection, CountsAndSummaryOfATraining) {
  Quastor q = Trained();
  const QuastorTokenCounts free = CountsOfToken(q, "free");
  EXPECT_EQ(free.spamCount, 4u);
  EXPECT_EQ(free.nonSpamCount, 1u);
  EXPECT_TRUE(free.known);
  // 4 occurrences in 5 spam messages give 0.8; 1 in 10 nonspam messages, times the bias of 2,
  // gives 0.2. The probability is 0.8 / (0.8 + 0.2).
  EXPECT_EQ(free.probability, 0.8f);
  // Tokens are case-sensitive: Free is a different token from free and was never trained.
  const QuastorTokenCounts unknown = CountsOfToken(q, "Free");
  EXPECT_EQ(unknown.spamCount + unknown.nonSpamCount, 0u);
  EXPECT_FALSE(unknown.known);
  EXPECT_EQ(unknown.probability, 0.4f);

  q.SetCombinationMax(7);
  const QuastorTrainingSummary summary = SummarizeTraining(q);
  EXPECT_EQ(summary.nonSpamMessages, 10u);
  EXPECT_EQ(summary.spamMessages, 5u);
  EXPECT_EQ(summary.nonSpamTokens, 2u);
  EXPECT_EQ(summary.spamTokens, 2u);
  // Nonspam holds hello and free, spam holds WIN and free. The shared free has a single
  // probability, so there are 3 entries and not 4.
  EXPECT_EQ(summary.probabilityEntries, 3u);
  EXPECT_EQ(summary.nonSpamBiasFactor, 2.0f);
  // The summary reports the current settings along with the training, here the maximum set just
  // above.
  EXPECT_EQ(summary.combinationMax, 7u);
}

// A load reads the corpora only when they are asked for; whatever asks first, every answer is
// the one a training just saved gives, and training on from the load adds to them.
TEST(QuastorInspection, ALoadedTrainingAnswersAsTheSavedOne) {
  TempDir dir;
  Quastor saved = Trained();
  saved.SaveTrainingData(dir.File("t.dat"));
  struct Case {
    const char* firstAsked;
    std::function<void(Quastor&)> ask;
  };
  const std::vector<Case> cases = {
      {"score", [](Quastor& q) { Processed(q, "free hello WIN"); }},
      {"counts", [](Quastor& q) { CountsOfToken(q, "WIN"); }},
      {"summary", [](Quastor& q) { SummarizeTraining(q); }},
      {"explanation",
       [](Quastor& q) {
         std::istringstream message("free WIN");
         ExplainMail(q, message);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firstAsked);
    // Each case needs a load of its own, because only the first question put to a filter finds the
    // corpora still unread.
    Quastor loaded(dir.File("t.dat"));
    c.ask(loaded);
    for (const char* token : {"free", "hello", "WIN", "Free"}) {
      const QuastorTokenCounts got = CountsOfToken(loaded, token);
      const QuastorTokenCounts want = CountsOfToken(saved, token);
      EXPECT_EQ(got.spamCount, want.spamCount) << token;
      EXPECT_EQ(got.nonSpamCount, want.nonSpamCount) << token;
      EXPECT_EQ(got.known, want.known) << token;
      EXPECT_EQ(got.probability, want.probability) << token;
    }
    // The message counts are left out of the comparison, since a load does not carry them over
    // into the filter.
    const QuastorTrainingSummary summary = SummarizeTraining(loaded);
    EXPECT_EQ(summary.nonSpamTokens, 2u);
    EXPECT_EQ(summary.spamTokens, 2u);
    EXPECT_EQ(summary.probabilityEntries, 3u);
    EXPECT_EQ(Processed(loaded, "free hello WIN"), Processed(saved, "free hello WIN"));
  }

  Quastor trainedOn(dir.File("t.dat"));
  std::istringstream spam("free free hello ");
  // Added without asking anything first, so the loaded counts must be brought in for the new ones
  // to add to: free goes from 4 to 4 + 2 = 6, and hello gains 1 in spam while its 7 in nonspam
  // stay.
  trainedOn.AddSpam(spam);
  EXPECT_EQ(CountsOfToken(trainedOn, "free").spamCount, 6u);
  EXPECT_EQ(CountsOfToken(trainedOn, "hello").spamCount, 1u);
  EXPECT_EQ(CountsOfToken(trainedOn, "hello").nonSpamCount, 7u);
}

TEST(QuastorInspection, RecomputingEqualsTrainingAfreshWithTheNewBias) {
  TempDir dir;
  Quastor recomputed = Trained();
  // Changing the bias alone leaves the computed probabilities as they are; the two calls below
  // differ in what they do with entries already in the table.
  recomputed.SetNonSpamBiasFactor(0.5f);
  // EndTraining alone keeps hello at 0.01, though 7 * 0.5 no longer qualifies.
  recomputed.EndTraining();
  EXPECT_TRUE(CountsOfToken(recomputed, "hello").known);
  RecomputeTokenProbabilities(recomputed);
  EXPECT_FALSE(CountsOfToken(recomputed, "hello").known);

  Quastor fresh = Trained(0.5f);
  recomputed.SaveTrainingData(dir.File("recomputed.dat"));
  fresh.SaveTrainingData(dir.File("fresh.dat"));
  // The saved file holds the message counts, the token counts and the probabilities, so equal
  // bytes mean that recomputing left the counts alone and dropped or kept the same entries as a
  // fresh training.
  EXPECT_EQ(ReadTextFile(dir.File("recomputed.dat")), ReadTextFile(dir.File("fresh.dat")));
}

TEST(QuastorInspection, QuietScoresMatchProcessMailForEveryMaximum) {
  Quastor q = Trained();
  // Deliberately out of order, with 0 and with more than the texts have tokens: the scores must
  // come back in the order of this list, and a maximum too large must do no harm.
  const std::vector<std::uint32_t> maxima = {15, 1, 2, 3, 4, 0, 100};
  for (const std::string text :
       {"other hello free WIN hello other ", "WIN free new words here ", "", "hello "}) {
    std::ostringstream captured;
    std::streambuf* const old = std::cout.rdbuf(captured.rdbuf());
    std::istringstream message(text);
    // A single stream serves all the maxima, whereas ProcessMail below needs a new one for each.
    const std::vector<float> scores = ScoreMailQuietly(q, message, maxima);
    std::cout.rdbuf(old);
    EXPECT_EQ(captured.str(), "") << text;
    ASSERT_EQ(scores.size(), maxima.size());
    for (std::size_t i = 0; i < maxima.size(); ++i) {
      // After the first text the filter still carries 100 from this loop, so the equality also
      // shows that the quiet scores take their maxima from the argument and not from the filter's
      // setting.
      q.SetCombinationMax(maxima[i]);
      EXPECT_EQ(scores[i], Processed(q, text)) << text << " at " << maxima[i];
    }
  }
}

}  // namespace
