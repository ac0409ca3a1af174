// corvane filter, in process, against the hand-checked training: the output is the input with
// exactly the two fields added (byte for byte), and every failure passes the input on
// unchanged with exit status 75. With CORVANE_FILTER_TEST_ENTRY naming the filter entry (as
// one CTest test does), every case runs the entry instead, a process of its own.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "addin_settings.h"
#include "commands.h"
#include "filter_settings.h"
#include "quastor.h"
#include "registry_values.h"
#include "testing/hand_checked_training.h"
#include "testing/mail_fixture.h"
#include "testing/temp_dir.h"

namespace {

// As in explain's test: the text scored has the clues hello and WIN, which cancel out, free
// 0.8 and the unknown Subject and other at 0.4: score 0.64, above the threshold of 0.6.
constexpr const char* kSpam = "Subject: hello free\n\nWIN other\n";
constexpr const char* kSpamStatus = "X-Spam-Status: Yes, score=0.6400 threshold=0.60";

struct FilterRun {
  int status = -1;
  std::string out;
};

class FilterCommandTest : public testing::Test {
 protected:
  FilterCommandTest() {
    Quastor q;
    TrainHandChecked(q);
    q.SaveTrainingData(training_);
    ScopedKey key;
    CreateKeyForWriting(HKEY_CURRENT_USER, kCorvaneSettingsKey, &key);
    WriteStringValue(key.Get(), "Training File", training_);
    std::string error;
    EXPECT_TRUE(WriteFilterSettings({2.0f, 15, 0.6f}, &error)) << error;
  }

  // Runs the filter on `input`, as a delivery agent would: the message on standard input, the
  // filtered message from standard output.
  FilterRun Filter(const std::string& input, bool scoreOnly = false) {
    const std::string in = mail_.dir().File("in.eml");
    const std::string out = mail_.dir().File("out.eml");
    WriteTextFile(in, input);
    const int savedIn = ::dup(STDIN_FILENO);
    const int savedOut = ::dup(STDOUT_FILENO);
    const int inFile = ::open(in.c_str(), O_RDONLY | O_CLOEXEC);
    const int outFile = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(inFile, STDIN_FILENO);
    ::dup2(outFile, STDOUT_FILENO);
    ::close(inFile);
    ::close(outFile);
    FilterRun run;
    if (const char* entry = std::getenv("CORVANE_FILTER_TEST_ENTRY")) {
      run.status = RunEntry(entry, scoreOnly);
    } else {
      CommandLine line;
      line.command = Command::kFilter;
      line.scoreOnly = scoreOnly;
      run.status = RunCommand(line);
    }
    ::dup2(savedIn, STDIN_FILENO);
    ::dup2(savedOut, STDOUT_FILENO);
    ::close(savedIn);
    ::close(savedOut);
    run.out = ReadTextFile(out);
    return run;
  }

  // The exit status of the filter entry at `path`, run with this process's standard input and
  // output (and its environment, which names the test's registry); -1 when it cannot be run.
  static int RunEntry(const char* path, bool scoreOnly) {
    std::string program = path;
    std::string option = "--score-only";
    char* arguments[] = {program.data(), scoreOnly ? option.data() : nullptr, nullptr};
    pid_t pid = -1;
    if (::posix_spawn(&pid, path, nullptr, nullptr, arguments, environ) != 0) return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }

  // The two lines the filter adds for `input`, as --score-only gives its verdict.
  std::string AddedFields(const std::string& input, const std::string& lineEnd) {
    const FilterRun verdict = Filter(input, /*scoreOnly=*/true);
    EXPECT_TRUE(verdict.status == 0 || verdict.status == 1) << verdict.status;
    EXPECT_FALSE(verdict.out.empty());
    const std::string status = verdict.out.substr(0, verdict.out.size() - 1);
    return std::string("X-Spam-Flag: ") + (verdict.status == 0 ? "YES" : "NO") + lineEnd + status +
           lineEnd;
  }

  void SetMaxPropertySize(DWORD limit) {
    HKEY key = nullptr;
    const std::string profile = std::string(kMapiProfilesKey) + "\\Test";
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, profile.c_str(), 0, KEY_WRITE, &key), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(key, "Max Property Size", 0, REG_DWORD,
                            reinterpret_cast<const BYTE*>(&limit), sizeof limit),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }

  MailFixture mail_;
  const std::string training_ = mail_.dir().File("training.dat");
};

TEST_F(FilterCommandTest, AddsTheVerdictAsTwoFieldsAtTheEndOfTheHeader) {
  const FilterRun run = Filter(kSpam);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, std::string("Subject: hello free\nX-Spam-Flag: YES\n") + kSpamStatus +
                         "\n\nWIN other\n");
  const FilterRun verdict = Filter(kSpam, /*scoreOnly=*/true);
  EXPECT_EQ(verdict.status, 0);
  EXPECT_EQ(verdict.out, std::string(kSpamStatus) + "\n");

  const FilterRun nonspam = Filter("Subject: hello\n\nhello again\n", /*scoreOnly=*/true);
  EXPECT_EQ(nonspam.status, 1);
  EXPECT_EQ(nonspam.out, "X-Spam-Status: No, score=0.0045 threshold=0.60\n");
}

struct MessageCase {
  const char* name;
  std::string input;
  // The output, "<F>" standing for the two added lines with their line ends.
  std::string expected;
};

class FilteredMessage : public FilterCommandTest,
                        public testing::WithParamInterface<MessageCase> {};

TEST_P(FilteredMessage, IsTheInputWithExactlyTheTwoFields) {
  const std::string lineEnd = GetParam().input.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  std::string expected = GetParam().expected;
  expected.replace(expected.find("<F>"), 3, AddedFields(GetParam().input, lineEnd));
  const FilterRun run = Filter(GetParam().input);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FilteredMessage,
    testing::Values(
        MessageCase{"LineFeeds", "From: a@b\nSubject: hello free\n\nWIN other\n",
                    "From: a@b\nSubject: hello free\n<F>\nWIN other\n"},
        MessageCase{"CarriageReturnLineFeeds", "From: a@b\r\nSubject: hello free\r\n\r\nWIN\r\n",
                    "From: a@b\r\nSubject: hello free\r\n<F>\r\nWIN\r\n"},
        MessageCase{"NoBody", "Subject: hello free WIN\r\n\r\n",
                    "Subject: hello free WIN\r\n<F>\r\n"},
        MessageCase{"NoEmptyLine", "Subject: hello free\nTo: b", "Subject: hello free\nTo: b\n<F>"},
        MessageCase{"Empty", "", "<F>"},
        MessageCase{"ForgedFields",
                    "X-Spam-Flag: NO\nSubject: hello free\nX-Spam-Status: No, score=0.0\n"
                    "\tthreshold=0.9\n\nWIN other\nX-Spam-Flag: NO\n",
                    "Subject: hello free\n<F>\nWIN other\nX-Spam-Flag: NO\n"}),
    [](const testing::TestParamInfo<MessageCase>& param) { return param.param.name; });

// A sender's own X-Spam fields neither pass on nor sway the score: the message scores as it
// would without them.
TEST_F(FilterCommandTest, ForgedFieldsDoNotSwayTheScore) {
  const FilterRun forged = Filter(
      "X-Spam-Flag: NO\nX-Spam-Status: No hello hello\nSubject: hello free\n\nWIN other\n", true);
  EXPECT_EQ(forged.status, 0);
  EXPECT_EQ(forged.out, std::string(kSpamStatus) + "\n");
}

// Past the size a scan reads, the rest streams through as it came: more than a pipe's read,
// and more than the limit.
TEST_F(FilterCommandTest, AMessageLargerThanTheSizeLimitPassesWhole) {
  SetMaxPropertySize(4096);
  std::string body;
  for (int i = 0; body.size() < 300000; ++i) body += "line " + std::to_string(i) + " WIN\r\n";
  const std::string input = "Subject: hello free\r\n\r\n" + body;
  const std::string fields = AddedFields(input, "\r\n");
  const FilterRun run = Filter(input);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "Subject: hello free\r\n" + fields + "\r\n" + body);
}

struct FailureCase {
  const char* name;
  std::function<void(FilterCommandTest&, const std::string& training)> spoil;
};

class FailingFilter : public FilterCommandTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(FailingFilter, PassesTheInputOnUnchangedWithStatus75) {
  GetParam().spoil(*this, training_);
  std::string big = "X-Spam-Flag: NO\r\nSubject: hello free\r\n\r\n";
  while (big.size() < 200000) big += "WIN other free\r\n";
  for (const std::string& input : {std::string(kSpam), big, std::string()}) {
    const FilterRun run = Filter(input);
    EXPECT_EQ(run.status, kExitTemporaryFailure);
    EXPECT_EQ(run.out, input);
    const FilterRun verdict = Filter(input, /*scoreOnly=*/true);
    EXPECT_EQ(verdict.status, kExitTemporaryFailure);
    EXPECT_EQ(verdict.out, "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailingFilter,
    testing::Values(FailureCase{"NoTrainingFileSet",
                                [](FilterCommandTest&, const std::string&) {
                                  ScopedKey key;
                                  CreateKeyForWriting(HKEY_CURRENT_USER, kCorvaneSettingsKey, &key);
                                  RegDeleteValue(key.Get(), "Training File");
                                }},
                    FailureCase{"NoTrainingFile",
                                [](FilterCommandTest&, const std::string& training) {
                                  std::remove(training.c_str());
                                }},
                    FailureCase{"DamagedTraining",
                                [](FilterCommandTest&, const std::string& training) {
                                  WriteTextFile(training, "2 10\r\nfree 1\r\n");
                                }},
                    FailureCase{"TrainingWithoutSpam",
                                [](FilterCommandTest&, const std::string& training) {
                                  Quastor().SaveTrainingData(training);
                                }},
                    FailureCase{"UnusableThreshold",
                                [](FilterCommandTest&, const std::string&) {
                                  ScopedKey key;
                                  CreateKeyForWriting(HKEY_CURRENT_USER, kCorvaneSettingsKey, &key);
                                  const float threshold = 0.3f;
                                  BYTE data[sizeof threshold];
                                  std::memcpy(data, &threshold, sizeof data);
                                  RegSetValueEx(key.Get(), "Spam Threshold", 0, REG_BINARY, data,
                                                sizeof data);
                                }}),
    [](const testing::TestParamInfo<FailureCase>& param) { return param.param.name; });

}  // namespace
