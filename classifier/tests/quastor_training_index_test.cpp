// The indexed load for one message, as a program linking libquastor.so uses it: scores from
// the index equal the text file's bit for bit, and an index that does not belong to the text
// file now at the path is never used.
#include "quastor_training_index.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "quastor_inspection.h"
#include "testing/temp_dir.h"

namespace {

// A message of `length` words drawn from a vocabulary of 300 by a fixed sequence: spam leans
// to the low words, nonspam to the high ones, so that counts and probabilities are uneven
// (thirds, sevenths: numbers that six digits cut short).
std::string Message(std::uint32_t seed, bool spam, int length = 40) {
  std::string text = "Subject: message " + std::to_string(seed) + "\n\n";
  std::uint32_t state = seed * 2654435761u + (spam ? 7 : 13);
  for (int i = 0; i < length; ++i) {
    state = state * 1664525u + 1013904223u;
    const std::uint32_t word = (state >> 8) % 200 + (spam ? 0 : 100);
    text += "w" + std::to_string(word) + (i % 9 == 8 ? "\n" : " ");
  }
  return text;
}

Quastor Trained(std::uint32_t variant = 0) {
  Quastor q;
  q.StartTraining();
  for (std::uint32_t i = 0; i < 70; ++i) {
    std::istringstream ham(Message(i + variant * 1000, false));
    q.AddNonSpam(ham);
  }
  for (std::uint32_t i = 0; i < 30; ++i) {
    std::istringstream spam(Message(i + 500 + variant * 1000, true));
    q.AddSpam(spam);
  }
  q.EndTraining();
  return q;
}

float QuietScore(const Quastor& q, const std::string& message) {
  std::istringstream text(message);
  return ScoreMailQuietly(q, text, {15}).front();
}

// The score of `message` after an indexed load of `path`, and whether the index was used.
float IndexedScore(const std::string& path, const std::string& message, bool* fromIndex) {
  Quastor q;
  const MessageTrainingLoad load = LoadTrainingForMessage(q, path, message);
  EXPECT_EQ(load.check.state, TrainingDataCheck::State::kWhole);
  *fromIndex = load.fromIndex;
  return QuietScore(q, message);
}

// The messages scored: some like the training, some of words it never saw, one empty.
std::vector<std::string> ScoredMessages() {
  std::vector<std::string> messages;
  for (std::uint32_t i = 0; i < 40; ++i) messages.push_back(Message(9000 + i, i % 2 == 0));
  messages.push_back("Subject: nothing known\n\nzebra quokka axolotl\n");
  messages.push_back("");
  return messages;
}

TEST(TrainingIndex, ScoresFromTheIndexAreBitIdenticalToTheTextFiles) {
  TempDir dir;
  const std::string path = dir.File("training.dat");
  Trained().SaveTrainingData(path);
  ASSERT_TRUE(std::filesystem::exists(TrainingIndexPath(path)));
  const Quastor fromText(path);
  for (const std::string& message : ScoredMessages()) {
    bool fromIndex = false;
    const float indexed = IndexedScore(path, message, &fromIndex);
    EXPECT_TRUE(fromIndex);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(indexed),
              std::bit_cast<std::uint32_t>(QuietScore(fromText, message)))
        << message;
  }
  Quastor q;
  const MessageTrainingLoad load = LoadTrainingForMessage(q, path, ScoredMessages().front());
  EXPECT_EQ(load.check.nonSpamMessages, 70u);
  EXPECT_EQ(load.check.spamMessages, 30u);
}

// A training whose text file is written in many pieces: the index names that very file.
TEST(TrainingIndex, ATextFileWrittenInPiecesIsIndexed) {
  TempDir dir;
  const std::string path = dir.File("training.dat");
  Quastor q = Trained();
  std::string words;
  for (int i = 0; i < 60000; ++i) words += "many" + std::to_string(i) + " ";
  std::istringstream spam(words);
  q.AddSpam(spam);
  q.EndTraining();
  q.SaveTrainingData(path);
  ASSERT_GT(std::filesystem::file_size(path), 2 * 256 * 1024u);  // three pieces or more
  const Quastor fromText(path);
  for (const std::string& message :
       {std::string("many7 many59999 w3 "), ScoredMessages().front()}) {
    bool fromIndex = false;
    const float indexed = IndexedScore(path, message, &fromIndex);
    EXPECT_TRUE(fromIndex);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(indexed),
              std::bit_cast<std::uint32_t>(QuietScore(fromText, message)));
  }
}

struct UnusableIndexCase {
  const char* name;
  // Leaves the training at `path` with an index that must not be used.
  std::function<void(const TempDir& dir, const std::string& path)> spoil;
};

class UnusableIndex : public ::testing::TestWithParam<UnusableIndexCase> {};

// The text file is loaded instead, and scores as the text file now at the path does.
TEST_P(UnusableIndex, IsIgnoredAndTheTextFileUsed) {
  TempDir dir;
  const std::string path = dir.File("training.dat");
  Trained().SaveTrainingData(path);
  GetParam().spoil(dir, path);
  const Quastor fromText(path);
  for (const std::string& message : ScoredMessages()) {
    bool fromIndex = true;
    const float indexed = IndexedScore(path, message, &fromIndex);
    EXPECT_FALSE(fromIndex);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(indexed),
              std::bit_cast<std::uint32_t>(QuietScore(fromText, message)));
  }
}

void Truncate(const std::string& path, std::uintmax_t by) {
  std::filesystem::resize_file(path, std::filesystem::file_size(path) - by);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnusableIndex,
    ::testing::Values(UnusableIndexCase{"Missing",
                                        [](const TempDir&, const std::string& path) {
                                          std::filesystem::remove(TrainingIndexPath(path));
                                        }},
                      // Another program changed one probability in place, keeping the file's size:
                      // only its content and time tell.
                      UnusableIndexCase{"StaleAfterTheTextFileChanged",
                                        [](const TempDir&, const std::string& path) {
                                          std::string text = ReadTextFile(path);
                                          const std::size_t at = text.rfind(" 0.99\r\n");
                                          ASSERT_NE(at, std::string::npos);
                                          text.replace(at, 5, " 0.98");
                                          WriteTextFile(path, text);
                                        }},
                      // A text file copied into place from elsewhere, its index left as it was.
                      UnusableIndexCase{"StaleAfterTheTextFileWasReplaced",
                                        [](const TempDir& dir, const std::string& path) {
                                          Trained(1).SaveTrainingData(dir.File("other.dat"));
                                          std::filesystem::copy_file(
                                              dir.File("other.dat"), path,
                                              std::filesystem::copy_options::overwrite_existing);
                                        }},
                      UnusableIndexCase{"TruncatedByOneByte",
                                        [](const TempDir&, const std::string& path) {
                                          Truncate(TrainingIndexPath(path), 1);
                                        }},
                      UnusableIndexCase{"TruncatedToItsHeader",
                                        [](const TempDir&, const std::string& path) {
                                          std::filesystem::resize_file(TrainingIndexPath(path), 96);
                                        }},
                      UnusableIndexCase{"Empty",
                                        [](const TempDir&, const std::string& path) {
                                          WriteTextFile(TrainingIndexPath(path), "");
                                        }},
                      // The index of another training.
                      UnusableIndexCase{"Foreign",
                                        [](const TempDir& dir, const std::string& path) {
                                          Trained(1).SaveTrainingData(dir.File("other.dat"));
                                          std::filesystem::copy_file(
                                              TrainingIndexPath(dir.File("other.dat")),
                                              TrainingIndexPath(path),
                                              std::filesystem::copy_options::overwrite_existing);
                                        }},
                      UnusableIndexCase{"NotAnIndex",
                                        [](const TempDir&, const std::string& path) {
                                          WriteTextFile(TrainingIndexPath(path),
                                                        std::string(4096, 'x'));
                                        }}),
    [](const ::testing::TestParamInfo<UnusableIndexCase>& param) { return param.param.name; });

// A save rebuilds the index that was missing or stale, and the text file keeps its format.
TEST(TrainingIndex, TheNextSaveRebuildsItAndLeavesTheTextFileAsItWas) {
  TempDir dir;
  const std::string path = dir.File("training.dat");
  const std::string withoutIndex = dir.File("reference.dat");
  Quastor trained = Trained();
  trained.SaveTrainingData(path);
  WriteTextFile(TrainingIndexPath(path), "damaged");
  trained.SaveTrainingData(path);
  trained.SaveTrainingData(withoutIndex);
  EXPECT_EQ(ReadTextFile(path), ReadTextFile(withoutIndex));
  bool fromIndex = false;
  IndexedScore(path, ScoredMessages().front(), &fromIndex);
  EXPECT_TRUE(fromIndex);
}

TEST(TrainingIndex, WithoutATextFileNothingIsLoaded) {
  TempDir dir;
  Quastor q;
  const MessageTrainingLoad load = LoadTrainingForMessage(q, dir.File("none.dat"), "Subject: x\n");
  EXPECT_EQ(load.check.state, TrainingDataCheck::State::kAbsent);
  EXPECT_FALSE(load.fromIndex);
}

}  // namespace
