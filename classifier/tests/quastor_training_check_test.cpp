// The exported training data check, as a program linking libquastor.so uses it.
#include "quastor_training_check.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include "testing/temp_dir.h"
#include "testing/hand_checked_training.h"

namespace {

// The hand-checked training.
Quastor Trained() {
  Quastor q;
  TrainHandChecked(q);
  return q;
}

// What the engine holds, as the file it would save.
std::string Held(Quastor& q, const TempDir& dir) {
  // Uses a file name none of the cases loads, so that saving does not disturb the file under test.
  // Each call overwrites the last one's file, but only after its text has been returned.
  q.SaveTrainingData(dir.File("held.dat"));
  return ReadTextFile(dir.File("held.dat"));
}

// One file to load and what the check must say of it. damagedLine counts from 1 and is 0 when no
// line is damaged; error is an errno value, or 0.
struct LoadCase {
  const char* name;
  // A function and not a path, because the temporary directory exists only once the test runs.
  std::function<std::string(const TempDir&)> makeFile;  // returns the path to load
  TrainingDataCheck::State state;
  int error;
  unsigned long damagedLine;
  unsigned long nonSpamMessages;
  unsigned long spamMessages;
};

class CheckedLoad : public ::testing::TestWithParam<LoadCase> {};

// The check reports the file, and the filter ends up exactly as LoadTrainingData leaves it.
TEST_P(CheckedLoad, ReportsTheFileAndLoadsItAsLoadTrainingDataDoes) {
  TempDir dir;
  const std::string path = GetParam().makeFile(dir);
  // Starts from a trained filter and not an empty one, so that a load which leaves the old
  // training in place can be told from one that clears it.
  Quastor checked = Trained();
  const TrainingDataCheck check = LoadCheckedTrainingData(checked, path);
  EXPECT_EQ(check.state, GetParam().state);
  EXPECT_EQ(check.error, GetParam().error);
  EXPECT_EQ(check.damagedLine, GetParam().damagedLine);
  EXPECT_EQ(check.nonSpamMessages, GetParam().nonSpamMessages);
  EXPECT_EQ(check.spamMessages, GetParam().spamMessages);

  // The same starting point and the same path through the plain load; comparing the saved text
  // covers counts and probabilities at once.
  Quastor reference = Trained();
  reference.LoadTrainingData(path);
  EXPECT_EQ(Held(checked, dir), Held(reference, dir));
}

using State = TrainingDataCheck::State;

INSTANTIATE_TEST_SUITE_P(
    Cases, CheckedLoad,
    ::testing::Values(LoadCase{"Saved",
                               [](const TempDir& dir) {
                                 // The totals 10 and 5 come from the header lines of the file,
                                 // which the check reports.
                                 Trained().SaveTrainingData(dir.File("t.dat"));
                                 return dir.File("t.dat");
                               },
                               State::kWhole, 0, 0, 10, 5},
                      LoadCase{"EmptySpamSide",
                               [](const TempDir& dir) {
                                 // A side without messages or tokens is still whole. So is a
                                 // stored 0.99 for a word seen only in nonspam: the check accepts
                                 // it as a number in range.
                                 WriteTextFile(dir.File("t.dat"),
                                               "1 3\r\nhello 3\r\n0 0\r\n1\r\nhello 0.99\r\n");
                                 return dir.File("t.dat");
                               },
                               State::kWhole, 0, 0, 3, 0},
                      LoadCase{"Absent", [](const TempDir& dir) { return dir.File("absent.dat"); },
                               State::kAbsent, 0, 0, 0, 0},
                      LoadCase{"Directory", [](const TempDir& dir) { return dir.path().string(); },
                               State::kUnreadable, EISDIR, 0, 0, 0},
                      LoadCase{"ProbabilitySeven",
                               [](const TempDir& dir) {
                                 // The fifth line gives 7 where a probability belongs. Both header
                                 // lines name one message, yet for a damaged file the totals are
                                 // reported as 0.
                                 WriteTextFile(dir.File("t.dat"),
                                               "0 1\r\n0 1\r\n2\r\nfree 0.5\r\nWIN 7\r\n");
                                 return dir.File("t.dat");
                               },
                               State::kDamaged, 0, 5, 0, 0}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
