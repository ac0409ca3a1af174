/*
 * Checks where text printed through std::cout ends up after RouteStandardOutput has been called,
 * by reading the target file back or testing the stream's state. The cases reroute the test
 * program's real descriptor, so the fixture duplicates it before a test body runs and puts it back
 * afterwards. Each printed line ends with std::endl, because the file is read while the stream is
 * still open.
 */
#include "standard_output.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "testing/temp_dir.h"

namespace {

using Destination = OutputChoice::Destination;

// Puts the test program's standard output back after each case.
class StandardOutputTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Clearing comes first: a discarding case leaves std::cout failed, and a failed stream would
    // ignore the flush and later output. Both flushes must precede dup2, so that buffered text
    // does not spill into the restored output.
    std::cout.clear();
    std::cout.flush();
    std::fflush(stdout);
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
  }

  // Initialised during construction, before a test body can replace the descriptor.
  int saved_ = ::dup(STDOUT_FILENO);
  TempDir dir_;
};

TEST_F(StandardOutputTest, AppendsToAFile) {
  const std::string file = dir_.File("trace.txt");
  WriteTextFile(file, "earlier\n");
  std::string error;
  ASSERT_TRUE(RouteStandardOutput({Destination::kFile, file}, Destination::kTerminal, &error))
      << error;
  std::cout << "prob: 0.4 : hello" << std::endl;
  EXPECT_EQ(ReadTextFile(file), "earlier\nprob: 0.4 : hello\n");
}

TEST_F(StandardOutputTest, TheCommandsDefaultAppliesWhenNothingIsChosen) {
  const std::string file = dir_.File("trace.txt");
  std::string error;
  ASSERT_TRUE(
      RouteStandardOutput({Destination::kCommandDefault, {}}, Destination::kDiscard, &error));
  std::cout << "dropped" << std::endl;
  // The explicit file must win over the discard default, and printing must work again after the
  // first call dropped it.
  ASSERT_TRUE(RouteStandardOutput({Destination::kFile, file}, Destination::kDiscard, &error));
  std::cout << "kept" << std::endl;
  EXPECT_EQ(ReadTextFile(file), "kept\n");
}

TEST_F(StandardOutputTest, DiscardedOutputIsNotWrittenAtAll) {
  std::string error;
  ASSERT_TRUE(RouteStandardOutput({Destination::kDiscard, {}}, Destination::kTerminal, &error));
  EXPECT_TRUE(std::cout.fail()) << "a failed std::cout makes no trace line";
  std::cout << "dropped" << std::endl;
  ASSERT_TRUE(std::cout.fail());
}

TEST_F(StandardOutputTest, LeavesStandardOutputAloneWhenTheFileCannotBeOpened) {
  const std::string file = dir_.File("kept.txt");
  std::string error;
  // Routes to a readable file first, so that the last check can show the failed call left this
  // route in place.
  ASSERT_TRUE(RouteStandardOutput({Destination::kFile, file}, Destination::kTerminal, &error));
  const std::string missing = dir_.File("no/such/dir/trace.txt");
  EXPECT_FALSE(RouteStandardOutput({Destination::kFile, missing}, Destination::kTerminal, &error));
  EXPECT_NE(error.find(missing), std::string::npos) << error;
  std::cout << "still here" << std::endl;
  EXPECT_EQ(ReadTextFile(file), "still here\n");
}

}  // namespace
