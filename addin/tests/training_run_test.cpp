/*
 * Runs real training over a small mailbox on disk and compares what it leaves behind: the
 * classifier's message counts, the training file, the message boxes, the console text and the
 * event log. The fixture fills the folders and settings, a test bends one of them, and Train()
 * does the run on shared `filter_` and `held_`, which the checks then read. Where something has to
 * happen during a run, PumpCounter acts at a chosen pump, which makes the moment repeatable
 * without threads or timers. Two parameterised suites cover cancelled runs and runs that are
 * refused.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <list>
#include <sstream>
#include <string>
#include <vector>

#include "addin_test_support.h"
#include "event_report.h"
#include "inbox_scan.h"
#include "platform/event_log.h"
#include "platform/toolkit.h"
#include "run_training.h"
#include "storewick_binding.h"
#include "testing/mail_fixture.h"
#include "testing/scoped_permission_checks.h"
#include "training_progress_dlg.h"
#include "training_state.h"

namespace {

namespace fs = std::filesystem;

// Calls `action` with the number of the pump, counting from 1, each time the progress dialog
// looks at the message queue: pump 1 is the one right after the dialog appears, pump n + 1 the
// one after the n-th message.
class PumpCounter {
 public:
  explicit PumpCounter(std::function<void(int)> action) : action_(std::move(action)) {
    // The pipe is filled once with 1000 bytes and its write end stays open. Its read end therefore
    // stays ready, and an unread byte waits at each look at the queue, until 1000 pumps have
    // passed; after that the action is no longer called.
    if (::pipe(pipe_) != 0) std::abort();
    const std::string ticks(1000, 't');
    [[maybe_unused]] const ssize_t written = ::write(pipe_[1], ticks.data(), ticks.size());
    // One byte is taken per call, so that one pump counts as one. The callback holds `this` and
    // both pipe ends, which is why the destructor removes the source before it closes them.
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

// 27 is the character code of Escape. Without a window the message goes to the queue of the
// calling thread, so this has to be called on the thread that runs the training.
void CancelLikeEscape() { PostMessage(nullptr, WM_CHAR, 27, 0); }

// Holds eight read messages: three in Ham, two in Ham2 and three in Spam. A plain run over them
// therefore gives the counts "5 3", and the other expected counts follow from what a test adds,
// removes or locks.
class TrainingRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"Ham", "Ham2", "Spam"}) mail_.MakeFolder(folder);
    for (int i = 0; i < 3; ++i) Add("Ham", "ham" + std::to_string(i), "lunch meeting notes");
    for (int i = 0; i < 2; ++i) Add("Ham2", "ham2-" + std::to_string(i), "family photos");
    for (int i = 0; i < 3; ++i) Add("Spam", "spam" + std::to_string(i), "cheap pills winner");
    ASSERT_EQ(storewick::OpenDefaultMessageStore(mail_.session(), store_.Put()), S_OK);
    settings_.nonSpamFolders = {"Mailbox/Ham", "Mailbox/Ham2"};
    settings_.spamFolder = "Mailbox/Spam";
    settings_.trainingFile = mail_.dir().File("training.dat");
    // Smaller than the three messages in Ham and in Spam, so those folders hold more than one
    // read's worth.
    settings_.tableReadSize = 2;
  }
  // A run as the Train button starts it: its progress in the dialog, without an owner window.
  void Train() {
    TrainingProgressDlg progress(nullptr);
    RunTraining(store_.Get(), settings_, filter_, held_, progress);
  }
  // Empty when the held training can be used for filtering; otherwise the reason as the user would
  // read it.
  std::string WhyUnfit() const { return WhyTrainingUnfit(held_, settings_); }

  void Add(const std::string& folder, const std::string& name, const std::string& words) {
    // The suffix ":2,S" is the Maildir mark for a message that has been seen, so mail added here
    // counts as read. Tests that want unread mail deliver to "new" instead. The suffix is part of
    // the file name, and tests that touch a file must spell it out.
    mail_.Deliver(folder, "cur", name + ":2,S", "Subject: " + words + "\n\n" + words + "\n");
  }

  // The message counts the classifier holds now: "nonspam spam".
  std::string TrainedCounts() {
    // Goes by way of a saved file of its own, because several tests check that the configured
    // training file does not exist or has not changed.
    const std::string path = mail_.dir().File("probe.dat");
    filter_.SaveTrainingData(path);
    const std::string content = ReadTextFile(path);
    // Reads the second number of the header line that starts at `from`: the message count, which
    // follows the number of entries.
    const auto header = [&](std::size_t from) {
      const std::size_t space = content.find(' ', from);
      return std::stoul(content.substr(space + 1));
    };
    const std::size_t nonspamEntries = std::stoul(content);
    std::size_t line = 0;
    // Steps over the nonspam header and its entries to reach the spam header. With "1 4", "lunch
    // 4", "1 2", "winner 5" there is one entry, so two line ends are passed, the spam header is "1
    // 2" and the result is "4 2".
    for (std::size_t i = 0; i <= nonspamEntries; ++i) line = content.find('\n', line) + 1;
    return std::to_string(header(0)) + " " + std::to_string(header(line));
  }

  // Members are destroyed in reverse order, so the store and the recorders go before the mailbox
  // they were used with. `boxes_` refers into `recorded_` and must stay declared after it.
  MailFixture mail_;
  RecordedMessageBoxes recorded_;
  const std::vector<RecordedBox>& boxes_ = recorded_.boxes();
  ScopedConsoleCapture console_;
  ComPtr<IMsgStore> store_;
  settings::Values settings_;
  Quastor filter_;
  HeldTraining held_;
};

TEST_F(TrainingRunTest, TrainsEveryFolderThenSaves) {
  Train();
  EXPECT_TRUE(fs::exists(settings_.trainingFile));
  // Three messages of Ham and two of Ham2 against three of Spam.
  EXPECT_EQ(TrainedCounts(), "5 3");
  // What the add-in knows of its training is what the file now says.
  EXPECT_EQ(held_.check.state, TrainingDataCheck::State::kWhole);
  EXPECT_EQ(held_.check.nonSpamMessages, 5u);
  EXPECT_EQ(held_.check.spamMessages, 3u);
  EXPECT_EQ(WhyUnfit(), "");
  // A second classifier reads the file back, so that the counts are checked in what was stored and
  // not only in memory.
  Quastor reloaded;
  const TrainingDataCheck file = LoadCheckedTrainingData(reloaded, settings_.trainingFile);
  EXPECT_EQ(file.state, TrainingDataCheck::State::kWhole);
  EXPECT_EQ(file.nonSpamMessages, 5u);
  EXPECT_EQ(file.spamMessages, 3u);
  EXPECT_EQ(fs::status(settings_.trainingFile).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);  // it holds words of private mail
  // With eight messages the first one makes 12.5 percent, shown as 12, and the eighth makes 100.
  const std::string shown = console_.Output();
  for (const char* line :
       {"Initializing...", "Processing Non Spam...", "Processing spam...", "Saving training data",
        "Training Filter - 12%", "Training Filter - 100%"}) {
    EXPECT_NE(shown.find(line), std::string::npos) << line;
  }
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(TrainingRunTest, FolderListedTwiceIsTrainedTwice) {
  settings_.nonSpamFolders = {"Mailbox/Ham", "Mailbox/Ham"};
  Train();
  // Ham's three messages count once per listing: 3 + 3 nonspam.
  EXPECT_EQ(TrainedCounts(), "6 3");
}

// The Inbox's unread mail may be spam that no scan has seen yet: it is not trained as
// nonspam, and the run says how many it left out. Another folder's unread mail is trained.
TEST_F(TrainingRunTest, UnreadMessagesOfTheInboxAreLeftOut) {
  // An empty folder name stands for the Inbox in the mail fixture, which the settings call
  // "Mailbox/Inbox".
  Add("", "read-1", "lunch meeting notes");
  Add("", "read-2", "lunch meeting notes");
  for (const char* name : {"unread-1", "unread-2", "unread-3"}) {
    mail_.Deliver("", "new", name, "Subject: cheap pills\n\ncheap pills\n");
  }
  mail_.Deliver("Ham", "new", "unread-ham", "Subject: notes\n\nnotes\n");
  settings_.nonSpamFolders = {"Mailbox/Inbox", "Mailbox/Ham"};
  ScopedEventLogCapture events;
  Train();
  EXPECT_EQ(TrainedCounts(), "6 3");  // 2 of the Inbox, all 4 of Ham
  std::vector<std::string> leftOut;
  for (const EventRecord& record : events.records()) {
    // Picks out one kind of event, so that other records of the run would not disturb the
    // comparison.
    if (record.eventId == kEventUnreadLeftOut) leftOut.push_back(record.text);
  }
  EXPECT_EQ(leftOut,
            std::vector<std::string>{
                "3 unread messages in Mailbox/Inbox left out (nobody has judged them yet)"});
  const std::string shown = console_.Output();
  EXPECT_NE(shown.find("Processing Non Spam... (3 unread in the Inbox left out: not judged yet)"),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find("Training Filter - 100%"), std::string::npos);  // of 9, not of 12
  EXPECT_TRUE(fs::exists(settings_.trainingFile));
}

// Listing the spam folder among the nonspam folders would train each spam as both.
TEST_F(TrainingRunTest, TheSpamFolderAmongTheNonSpamFoldersTrainsNothing) {
  settings_.nonSpamFolders = {"Mailbox/Ham", "Mailbox/Spam"};
  ScopedEventLogCapture events;
  Train();
  EXPECT_FALSE(fs::exists(settings_.trainingFile));
  // One text for both checks: the box and the event record have to agree word for word.
  const std::string why =
      "Nothing was trained: the spam folder \"Mailbox/Spam\" is also one of the nonspam "
      "folders. To train, remove it from the nonspam folders in the options, then train again. "
      "The previous training is kept.";
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, why);
  ASSERT_EQ(events.records().size(), 1u);
  EXPECT_EQ(events.records()[0].eventId, static_cast<DWORD>(kEventTrainingRefused));
  EXPECT_EQ(events.records()[0].text, why);
}

// A message that cannot be read is not trained, and is reported once with its file and why;
// the nonspam pass still shows its box for it.
TEST_F(TrainingRunTest, MessagesThatCannotBeReadAreReportedAndNotTrained) {
  // These are the names Add gave the files, seen flag included. One message on each side is
  // locked, because the two passes report differently: both log the message, but only the nonspam
  // pass shows a box.
  const fs::path lockedHam = mail_.FolderPath("Ham") / "cur" / "ham1:2,S";
  const fs::path lockedSpam = mail_.FolderPath("Spam") / "cur" / "spam2:2,S";
  ASSERT_EQ(::chmod(lockedHam.c_str(), 0), 0);
  ASSERT_EQ(::chmod(lockedSpam.c_str(), 0), 0);
  ScopedEventLogCapture events;
  {
    // Root may read a file whatever its mode, so mode 0 alone would not make the read fail there.
    // The guard covers the run only and ends with the block.
    const ScopedPermissionChecks asAnyUser;
    Train();
  }
  // One message fewer on each side: 5 - 1 and 3 - 1.
  EXPECT_EQ(TrainedCounts(), "4 2");
  std::vector<std::string> unreadable;
  for (const EventRecord& record : events.records()) {
    if (record.eventId == kEventMessageUnreadable) unreadable.push_back(record.text);
  }
  EXPECT_EQ(unreadable, (std::vector<std::string>{
                            "A message in Mailbox/Ham could not be read, so it was not trained: " +
                                lockedHam.string() + ": Permission denied",
                            "A message in Mailbox/Spam could not be read, so it was not trained: " +
                                lockedSpam.string() + ": Permission denied"}));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Failed to open message entry");
  // The held counts are of messages trained, not of messages found in the folders.
  EXPECT_EQ(held_.check.nonSpamMessages, 4u);
  EXPECT_EQ(held_.check.spamMessages, 2u);
}

// Pump n + 1 follows message n, so a cancel at pump 3 leaves two messages trained, and one at pump
// 7 leaves six: five nonspam and one spam. Pump 1 comes before any message, yet one is still
// trained, because the run stops only after the message in hand. At pump 9 all eight are trained,
// and the run still counts as cancelled.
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
  Train();
  // The classifier keeps the partial counts of the cancelled run. It is the held state that marks
  // them as unfit, which the last check looks at.
  EXPECT_EQ(TrainedCounts(), GetParam().trained);
  EXPECT_FALSE(fs::exists(settings_.trainingFile));
  // Half a training has no table to filter with: a scan says so instead of filtering.
  EXPECT_EQ(WhyUnfit(),
            "the last training run was cancelled before it finished; run `corvane train` again");
}

INSTANTIATE_TEST_SUITE_P(Points, TrainingCancel,
                         ::testing::Values(CancelCase{"WhenTheDialogAppears", 1, "1 0"},
                                           CancelCase{"MidNonSpamPass", 3, "2 0"},
                                           CancelCase{"AtTheFirstSpamMessage", 7, "5 1"},
                                           CancelCase{"OnTheLastSpamMessage", 9, "5 3"}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(TrainingRunTest, NonSpamFolderThatFailsEndsBeforeTraining) {
  const std::string previous = mail_.dir().File("previous.dat");
  // A training file with no messages on either side and a table of a single word. Its 0.99 is a
  // fingerprint: if the run had started training over it, the score below would differ.
  WriteTextFile(previous, "0 0\r\n0 0\r\n1\r\nwinner 0.99\r\n");
  filter_.LoadTrainingData(previous);
  settings_.nonSpamFolders = {"Mailbox/Ham", "Mailbox/Nowhere"};
  Train();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Failed to open non spam folder");
  EXPECT_EQ(boxes_[0].caption, "Corvane Training");
  EXPECT_EQ(boxes_[0].type, static_cast<UINT>(MB_OK | MB_ICONERROR));
  std::istringstream winner("winner ");
  std::ostringstream quiet;
  // Scoring may print to std::cout, which would spoil the check for empty console output below.
  // The old buffer must be back before `quiet` is destroyed, so nothing between the two swaps may
  // leave the test early; EXPECT goes on after a failure where ASSERT would return.
  std::streambuf* saved = std::cout.rdbuf(quiet.rdbuf());
  EXPECT_EQ(filter_.ProcessMail(winner), 0.99f);  // nothing was started
  std::cout.rdbuf(saved);
  EXPECT_FALSE(fs::exists(settings_.trainingFile));
  EXPECT_EQ(console_.Output(), "");  // the dialog never appeared
}

TEST_F(TrainingRunTest, MissingSpamFolderEndsWithoutABoxButTellsTheEventLog) {
  settings_.spamFolder = "Mailbox/Nowhere";
  ScopedEventLogCapture events;
  Train();
  // Differs from a nonspam folder that cannot be opened, which does show a box; here the event
  // record is the only thing that tells the user.
  EXPECT_TRUE(boxes_.empty());
  EXPECT_FALSE(fs::exists(settings_.trainingFile));
  ASSERT_EQ(events.records().size(), 1u);
  EXPECT_EQ(events.records()[0].type, EVENTLOG_ERROR_TYPE);
  EXPECT_EQ(events.records()[0].eventId, static_cast<DWORD>(kEventTrainingRefused));
  EXPECT_EQ(events.records()[0].text,
            "Nothing was trained: the spam folder \"Mailbox/Nowhere\" cannot be opened. The "
            "previous training is kept.");
}

TEST_F(TrainingRunTest, MessagesThatVanishAreSkipped) {
  // Once the folders are counted, one nonspam and one spam message disappear.
  PumpCounter counter([this](int pump) {
    // At pump 1 the total of eight is already fixed, but no message has been opened yet. The run
    // thus meets two messages that it counted and can no longer find.
    if (pump != 1) return;
    fs::remove(mail_.FolderPath("Ham") / "cur" / "ham1:2,S");
    fs::remove(mail_.FolderPath("Spam") / "cur" / "spam1:2,S");
  });
  Train();
  ASSERT_EQ(boxes_.size(), 1u);  // only nonspam failures are reported
  EXPECT_EQ(boxes_[0].text, "Failed to open message entry");
  EXPECT_EQ(boxes_[0].caption, "Corvane Training - non spam");
  EXPECT_EQ(TrainedCounts(), "4 2");
  // The two skipped messages still move the progress on, or it would end at six of eight.
  EXPECT_NE(console_.Output().find("Training Filter - 100%"), std::string::npos);
}

// Declared ahead because the case type takes functions on the fixture, while the fixture takes the
// case type as its parameter.
class TrainingRefusal;

// `arrange` empties or changes folders before they are counted, `duringRun` after it. That decides
// the wording: "holds no messages" for the first, "none of the 3 messages could be read" for the
// second. `duringRun` may be null, `arrange` may not, since it is called without a check.
struct RefusalCase {
  const char* name;
  std::function<void(TrainingRefusal&)> arrange;    // before the run
  std::function<void(TrainingRefusal&)> duringRun;  // once the folders are counted
  std::string why;
};

class TrainingRefusal : public TrainingRunTest, public ::testing::WithParamInterface<RefusalCase> {
 public:
  // Public, like the setter below, because the case functions call it from outside the class and
  // cannot reach the protected mailbox and settings. It clears "cur" only, where SetUp puts its
  // messages.
  void EmptyFolder(const std::string& folder) {
    for (const std::string& name : mail_.Files(folder, "cur")) {
      fs::remove(mail_.FolderPath(folder) / "cur" / name);
    }
  }
  void SetNonSpamFolders(std::list<std::string> folders) { settings_.nonSpamFolders = folders; }
};

// A training run that would leave a side without messages trains nothing: the file stays byte
// for byte, the classifier scores as before, and the user learns why and what to do.
TEST_P(TrainingRefusal, KeepsThePreviousTrainingAndSaysWhy) {
  // Four nonspam and two spam messages, with one word each, then the table of two words. The
  // counts differ on purpose from the 5 and 3 in the folders, so that a run that trained after all
  // would show in the held counts.
  const std::string previous =
      "1 4\r\nlunch 4\r\n1 2\r\nwinner 5\r\n2\r\nlunch 0.01\r\nwinner 0.99\r\n";
  WriteTextFile(settings_.trainingFile, previous);
  held_ = LoadTraining(filter_, settings_.trainingFile);
  const auto score = [this] {
    std::istringstream probe("Subject: winner\n\nlunch winner winner\n");
    std::ostringstream quiet;
    std::streambuf* saved = std::cout.rdbuf(quiet.rdbuf());
    const float value = filter_.ProcessMail(probe);
    std::cout.rdbuf(saved);
    return value;
  };
  // Taken before the case changes anything; the same probe is scored again after the run, and the
  // two floats must be exactly equal.
  const float before = score();
  GetParam().arrange(*this);
  PumpCounter counter([this](int pump) {
    if (pump == 1 && GetParam().duringRun) GetParam().duringRun(*this);
  });
  ScopedEventLogCapture events;
  Train();

  EXPECT_EQ(ReadTextFile(settings_.trainingFile), previous);
  EXPECT_EQ(score(), before);
  EXPECT_EQ(held_.check.state, TrainingDataCheck::State::kWhole);
  EXPECT_EQ(held_.check.nonSpamMessages, 4u);
  EXPECT_EQ(held_.check.spamMessages, 2u);
  ASSERT_FALSE(boxes_.empty());
  // The refusal is the last box but not always the only one: nonspam messages that vanish during
  // the run show boxes of their own first.
  EXPECT_EQ(boxes_.back().text, GetParam().why);
  EXPECT_EQ(boxes_.back().caption, "Corvane Training");
  EXPECT_EQ(boxes_.back().type, static_cast<UINT>(MB_OK | MB_ICONERROR));
  // Vanished messages leave no event record, so even the cases that empty a folder during the run
  // end with this single one.
  ASSERT_EQ(events.records().size(), 1u);
  EXPECT_EQ(events.records()[0].type, EVENTLOG_ERROR_TYPE);
  EXPECT_EQ(events.records()[0].eventId, static_cast<DWORD>(kEventTrainingRefused));
  EXPECT_EQ(events.records()[0].text, GetParam().why);
}

// Shared endings of the expected texts. The cases wrap their first part in std::string because two
// plain character arrays cannot be joined with +.
const char kPutSpam[] = "put some spam in the spam folder \"Mailbox/Spam\"";
const char kKept[] = ", then train again. The previous training is kept.";

INSTANTIATE_TEST_SUITE_P(
    Cases, TrainingRefusal,
    ::testing::Values(
        RefusalCase{"EmptySpamFolder",
                    [](TrainingRefusal& fixture) { fixture.EmptyFolder("Spam"); }, nullptr,
                    std::string("Nothing was trained: the spam folder \"Mailbox/Spam\" holds no "
                                "messages. To train, ") +
                        kPutSpam + kKept},
        RefusalCase{"EmptyNonSpamFolders",
                    [](TrainingRefusal& fixture) {
                      fixture.EmptyFolder("Ham");
                      fixture.EmptyFolder("Ham2");
                    },
                    nullptr,
                    std::string("Nothing was trained: the nonspam folders \"Mailbox/Ham\", "
                                "\"Mailbox/Ham2\" hold no messages. To train, put some mail "
                                "that is not spam in the nonspam folders \"Mailbox/Ham\", "
                                "\"Mailbox/Ham2\"") +
                        kKept},
        RefusalCase{"BothEmpty",
                    [](TrainingRefusal& fixture) {
                      // A single folder also checks the singular wording, "the nonspam folder ...
                      // holds", against the plural of the case before.
                      fixture.SetNonSpamFolders({"Mailbox/Ham2"});
                      fixture.EmptyFolder("Ham2");
                      fixture.EmptyFolder("Spam");
                    },
                    nullptr,
                    std::string("Nothing was trained: the nonspam folder \"Mailbox/Ham2\" holds "
                                "no messages; the spam folder \"Mailbox/Spam\" holds no messages. "
                                "To train, put some mail that is not spam in the nonspam folder "
                                "\"Mailbox/Ham2\" and ") +
                        kPutSpam + kKept},
        RefusalCase{"NoNonSpamFolderSet",
                    [](TrainingRefusal& fixture) { fixture.SetNonSpamFolders({}); }, nullptr,
                    std::string("Nothing was trained: no nonspam folder is set. To train, choose "
                                "a nonspam folder in the options") +
                        kKept},
        RefusalCase{"NoSpamMessageReadable", [](TrainingRefusal&) {},
                    [](TrainingRefusal& fixture) { fixture.EmptyFolder("Spam"); },
                    std::string("Nothing was trained: none of the 3 messages in the spam folder "
                                "\"Mailbox/Spam\" could be read. To train, ") +
                        kPutSpam + kKept},
        RefusalCase{"NoNonSpamMessageReadable", [](TrainingRefusal&) {},
                    [](TrainingRefusal& fixture) {
                      // Both folders are emptied after the count, so the text speaks of five
                      // messages, 3 + 2, although none is left.
                      fixture.EmptyFolder("Ham");
                      fixture.EmptyFolder("Ham2");
                    },
                    std::string("Nothing was trained: none of the 5 messages in the nonspam "
                                "folders \"Mailbox/Ham\", \"Mailbox/Ham2\" could be read. To "
                                "train, put some mail that is not spam in the nonspam folders "
                                "\"Mailbox/Ham\", \"Mailbox/Ham2\"") +
                        kKept}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The first run's default: an empty spam folder and no training file. Nothing is trained, no
// file appears, and the scan that follows moves nothing and says why.
TEST_F(TrainingRunTest, FirstRunWithAnEmptySpamFolderLeavesNoTrainingToScanWith) {
  for (const std::string& name : mail_.Files("Spam", "cur")) {
    fs::remove(mail_.FolderPath("Spam") / "cur" / name);
  }
  mail_.Deliver("", "new", "1.a.host", "Subject: lunch\n\nlunch meeting notes\n");
  // With a threshold of 0 a scan that did filter would be at its most eager to move the message,
  // so finding it still in "new" shows that no filtering took place.
  settings_.spamThreshold = 0.0f;
  held_ = LoadTraining(filter_, settings_.trainingFile);
  ScopedEventLogCapture events;
  Train();
  // Uses the same held state as the refused run, as a scan after it would. The records must come
  // in that order: the refusal first, then the scan that did not run.
  ScanInbox(store_.Get(), settings_, filter_, held_);
  EXPECT_FALSE(fs::exists(settings_.trainingFile));
  EXPECT_EQ(mail_.Files("", "new"), std::vector<std::string>{"1.a.host"});
  ASSERT_EQ(events.records().size(), 2u);
  EXPECT_EQ(events.records()[0].eventId, static_cast<DWORD>(kEventTrainingRefused));
  EXPECT_EQ(events.records()[1].eventId, static_cast<DWORD>(kEventScanNotRun));
  EXPECT_EQ(events.records()[1].text,
            "no training data at " + settings_.trainingFile +
                "; run `corvane train` after filing spam in Mailbox/Spam");
}

}  // namespace
