#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/toolkit.h"
#include "addin_test_support.h"
#include "storewick_binding.h"
#include "testing/mail_fixture.h"
#include "vodiv_erezi.h"

namespace {

namespace fs = std::filesystem;

// Calls `action` with the number of the pump, counting from 1, each time the progress dialog
// looks at the message queue: pump 1 is the one right after the dialog appears, pump n + 1 the
// one after the n-th message.
class PumpCounter {
 public:
  explicit PumpCounter(std::function<void(int)> action) : action_(std::move(action)) {
    if (::pipe(pipe_) != 0) std::abort();
    const std::string ticks(1000, 't');
    [[maybe_unused]] const ssize_t written = ::write(pipe_[1], ticks.data(), ticks.size());
    source_ = AddInputSource(pipe_[0], [this] {
      char tick;
      [[maybe_unused]] const ssize_t got = ::read(pipe_[0], &tick, 1);
      action_(++pumps_);
    });
  }
  ~PumpCounter() {
    RemoveInputSource(source_);
    ::close(pipe_[0]);
    ::close(pipe_[1]);
  }

 private:
  std::function<void(int)> action_;
  int pipe_[2];
  DWORD source_ = 0;
  int pumps_ = 0;
};

void CancelLikeEscape() { PostMessage(nullptr, WM_CHAR, 27, 0); }

class TrainingRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"Ham", "Ham2", "Spam"}) mail_.MakeFolder(folder);
    for (int i = 0; i < 3; ++i) Add("Ham", "ham" + std::to_string(i), "lunch meeting notes");
    for (int i = 0; i < 2; ++i) Add("Ham2", "ham2-" + std::to_string(i), "family photos");
    for (int i = 0; i < 3; ++i) Add("Spam", "spam" + std::to_string(i), "cheap pills winner");
    ASSERT_EQ(storewick::OpenDefaultMessageStore(mail_.session(), store_.Put()), S_OK);
    ASSERT_EQ(VodivErezi::Create(nullptr, IVodivErezi::iid, part_.PutVoid()), S_OK);
    addin_ = static_cast<VodivErezi*>(part_.Get());
    addin_->m_pStore = store_.Get();
    addin_->m_nonSpamFolders = {"Mailbox/Ham", "Mailbox/Ham2"};
    addin_->m_strSpamFolder = "Mailbox/Spam";
    addin_->m_strTrainingFile = mail_.dir().File("training.dat");
    addin_->m_nTableReadSize = 2;
  }
  void Add(const std::string& folder, const std::string& name, const std::string& words) {
    mail_.Deliver(folder, "cur", name + ":2,S", "Subject: " + words + "\n\n" + words + "\n");
  }

  // The message counts the classifier holds now: "nonspam spam".
  std::string TrainedCounts() {
    const std::string path = mail_.dir().File("probe.dat");
    addin_->m_filter.SaveTrainingData(path);
    const std::string content = ReadTextFile(path);
    const auto header = [&](std::size_t from) {
      const std::size_t space = content.find(' ', from);
      return std::stoul(content.substr(space + 1));
    };
    const std::size_t nonspamEntries = std::stoul(content);
    std::size_t line = 0;
    for (std::size_t i = 0; i <= nonspamEntries; ++i) line = content.find('\n', line) + 1;
    return std::to_string(header(0)) + " " + std::to_string(header(line));
  }

  MailFixture mail_;
  RecordedMessageBoxes recorded_;
  const std::vector<RecordedBox>& boxes_ = recorded_.boxes();
  ScopedConsoleCapture console_;
  ComPtr<IMsgStore> store_;
  ComPtr<IVodivErezi> part_;
  VodivErezi* addin_ = nullptr;
};

TEST_F(TrainingRunTest, TrainsEveryFolderThenSaves) {
  addin_->RunTraining();
  EXPECT_TRUE(fs::exists(addin_->m_strTrainingFile));
  EXPECT_EQ(TrainedCounts(), "5 3");
  const std::string shown = console_.Output();
  for (const char* line : {"Initializing...", "Processing Non Spam...", "Processing spam...",
                           "Saving training data", "Training Filter - 12%", "Training Filter - 100%"}) {
    EXPECT_NE(shown.find(line), std::string::npos) << line;
  }
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(TrainingRunTest, FolderListedTwiceIsTrainedTwice) {
  addin_->m_nonSpamFolders = {"Mailbox/Ham", "Mailbox/Ham", "Mailbox/Spam"};
  addin_->RunTraining();
  EXPECT_EQ(TrainedCounts(), "9 3");
}

TEST_F(TrainingRunTest, EmptyNonSpamListTrainsSpamAlone) {
  addin_->m_nonSpamFolders.clear();
  addin_->RunTraining();
  EXPECT_EQ(TrainedCounts(), "0 3");
  EXPECT_NE(console_.Output().find("Processing Non Spam..."), std::string::npos);
}

struct CancelCase {
  const char* name;
  int pump;             // the pump at which the user cancels
  const char* trained;  // the message counts afterwards
};

class TrainingCancel : public TrainingRunTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(TrainingCancel, StopsAfterTheMessageInHandAndSavesNothing) {
  PumpCounter counter([](int pump) {
    if (pump == GetParam().pump) CancelLikeEscape();
  });
  addin_->RunTraining();
  EXPECT_EQ(TrainedCounts(), GetParam().trained);
  EXPECT_FALSE(fs::exists(addin_->m_strTrainingFile));
}

INSTANTIATE_TEST_SUITE_P(
    Points, TrainingCancel,
    ::testing::Values(CancelCase{"WhenTheDialogAppears", 1, "1 0"},
                      CancelCase{"MidNonSpamPass", 3, "2 0"},
                      CancelCase{"AtTheFirstSpamMessage", 7, "5 1"},
                      CancelCase{"OnTheLastSpamMessage", 9, "5 3"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(TrainingRunTest, NonSpamFolderThatFailsEndsBeforeTraining) {
  const std::string previous = mail_.dir().File("previous.dat");
  WriteTextFile(previous, "0 0\r\n0 0\r\n1\r\nwinner 0.99\r\n");
  addin_->m_filter.LoadTrainingData(previous);
  addin_->m_nonSpamFolders = {"Mailbox/Ham", "Mailbox/Nowhere"};
  addin_->m_strProductName = "Stale";  // loaded again by the run
  addin_->RunTraining();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Failed to open non spam folder");
  EXPECT_EQ(boxes_[0].caption, "Corvane Training");
  EXPECT_EQ(boxes_[0].type, static_cast<UINT>(MB_OK | MB_ICONERROR));
  std::istringstream winner("winner ");
  std::ostringstream quiet;
  std::streambuf* saved = std::cout.rdbuf(quiet.rdbuf());
  EXPECT_EQ(addin_->m_filter.ProcessMail(winner), 0.99f);  // nothing was started
  std::cout.rdbuf(saved);
  EXPECT_FALSE(fs::exists(addin_->m_strTrainingFile));
  EXPECT_EQ(console_.Output(), "");  // the dialog never appeared
}

TEST_F(TrainingRunTest, MissingSpamFolderEndsSilently) {
  addin_->m_strSpamFolder = "Mailbox/Nowhere";
  addin_->RunTraining();
  EXPECT_TRUE(boxes_.empty());
  EXPECT_FALSE(fs::exists(addin_->m_strTrainingFile));
}

TEST_F(TrainingRunTest, MessagesThatVanishAreSkipped) {
  // Once the folders are counted, one nonspam and one spam message disappear.
  PumpCounter counter([this](int pump) {
    if (pump != 1) return;
    fs::remove(mail_.FolderPath("Ham") / "cur" / "ham1:2,S");
    fs::remove(mail_.FolderPath("Spam") / "cur" / "spam1:2,S");
  });
  addin_->RunTraining();
  ASSERT_EQ(boxes_.size(), 1u);  // only nonspam failures are reported
  EXPECT_EQ(boxes_[0].text, "Failed to open message entry");
  EXPECT_EQ(boxes_[0].caption, "Corvane Training - non spam");
  EXPECT_EQ(TrainedCounts(), "4 2");
  EXPECT_NE(console_.Output().find("Training Filter - 100%"), std::string::npos);
}

}  // namespace
