/*
 * Tests on real directories that the watcher reports changes to the training folders and keeps
 * quiet about moves made by a scan and about mere flag changes. Reports arrive through the
 * thread's message queue, so a test has to pump messages for the watcher to call back. The waits
 * are multiples of the 100 ms delay given to the watcher. A last test covers the mapping from
 * folder paths to Maildir++ directories.
 */
#include "training_folder_watcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "platform/message_queue.h"
#include "testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Empties the queue without blocking, so PumpFor can look at its clock again.
void DispatchWaiting() {
  MSG message{};
  while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessage(&message);
  }
}

// Dispatches the thread's messages for `duration`.
void PumpFor(std::chrono::milliseconds duration) {
  const auto end = std::chrono::steady_clock::now() + duration;
  while (std::chrono::steady_clock::now() < end) {
    DispatchWaiting();
    std::this_thread::sleep_for(5ms);
  }
}

class TrainingFolderWatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The Inbox is the Maildir itself, so it needs the same three subdirectories as the folders
    // below it.
    for (const fs::path& folder : {maildir_, spam_, ham_}) {
      for (const char* part : {"cur", "new", "tmp"}) fs::create_directories(folder / part);
    }
  }

  // Members are initialised in this order: the paths are built from dir_, and watcher_ takes the
  // paths, so it comes last. It is also destroyed first, while reports_ and the directories still
  // exist.
  TempDir dir_;
  const fs::path maildir_ = dir_.path() / "Maildir";
  const fs::path spam_ = maildir_ / ".Spam";
  const fs::path ham_ = maildir_ / ".Ham";
  int reports_ = 0;
  TrainingFolderWatcher watcher_{{spam_, ham_}, maildir_, 100ms, [this] { ++reports_; }};
};

// Each case: a file made before watching, then one rename or removal (to empty), inside a
// scan's bracket or not.
TEST_F(TrainingFolderWatcherTest, TellsChangesOfWhatATrainingReadsFromOthers) {
  const struct {
    const char* what;
    fs::path from;
    std::optional<fs::path> to;
    bool duringScan;
    bool change;
  } cases[] = {
      {"filed as spam from the Inbox", maildir_ / "cur/1.a:2,S", spam_ / "cur/1.a:2,S", false,
       true},
      {"moved by a scan", maildir_ / "new/2.b", spam_ / "new/2.b", true, false},
      {"filed as spam during a scan, from elsewhere", dir_.path() / "3.c", spam_ / "cur/3.c:2,S",
       true, true},
      {"taken out of the spam folder", spam_ / "cur/4.d:2,S", ham_ / "cur/4.d:2,S", false, true},
      {"taken out to the Inbox", spam_ / "cur/5.e:2,S", maildir_ / "cur/5.e:2,S", false, true},
      {"deleted", ham_ / "cur/6.f:2,S", std::nullopt, false, true},
      {"marked read", spam_ / "new/7.g", spam_ / "cur/7.g:2,S", false, false},
      {"marked deleted", ham_ / "cur/8.h:2,S", ham_ / "cur/8.h:2,ST", false, false},
      {"renamed to another message", ham_ / "cur/9.i:2,S", ham_ / "cur/10.j:2,S", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Written before Start, so the file's creation is not one of the changes under test.
    WriteTextFile(c.from, "Subject: hello\n\nbody\n");
    std::string error;
    ASSERT_TRUE(watcher_.Start(&error)) << error;
    reports_ = 0;
    if (c.duringScan) watcher_.BeginScan();
    if (c.to) {
      fs::rename(c.from, *c.to);
    } else {
      fs::remove(c.from);
    }
    if (c.duringScan) {
      // Three delays pass inside the bracket, so a report that was merely late would show here.
      PumpFor(300ms);  // no report inside a scan
      EXPECT_EQ(reports_, 0);
      watcher_.EndScan();
    }
    PumpFor(400ms);  // four delays
    // Exactly one report is expected even for a move between two watched folders, which touches
    // both.
    EXPECT_EQ(reports_, c.change ? 1 : 0);
    watcher_.Stop();
  }
}

TEST_F(TrainingFolderWatcherTest, AChangeDuringTheReportLeadsToOneMoreReport) {
  // A local counter and watcher are used because the callback itself has to change the folder and
  // pump messages.
  int reports = 0;
  TrainingFolderWatcher watcher({spam_}, maildir_, 100ms, [&] {
    if (++reports == 1) {
      // Two changes while the report runs, each read by its pumps.
      WriteTextFile(spam_ / "new/2.b", "x");
      PumpFor(300ms);
      WriteTextFile(spam_ / "new/3.c", "x");
      PumpFor(300ms);
    }
  });
  std::string error;
  ASSERT_TRUE(watcher.Start(&error)) << error;
  WriteTextFile(spam_ / "new/1.a", "x");
  // Long enough for the first delay, the 600 ms spent inside the first report and the delay of the
  // second.
  PumpFor(1500ms);
  // The two changes made during the first report are merged into one more report, not two.
  EXPECT_EQ(reports, 2);
}

TEST(MaildirFolderDirectoryTest, FindsTheMaildirPlusPlusDirectoryOfAFolderPath) {
  const fs::path maildir = "/m";
  // A dot separates levels in the directory name, so a folder name containing one has no directory
  // here. Neither has an empty level or a name beyond ASCII, while "&" is written "&-".
  const struct {
    const char* path;
    std::optional<fs::path> directory;
  } cases[] = {
      {"Mailbox/Inbox", maildir},
      {"Mailbox/Spam", maildir / ".Spam"},
      {"Mailbox/Lists/dev", maildir / ".Lists.dev"},
      {"Mailbox/Tom & Jerry", maildir / ".Tom &- Jerry"},
      {"Other/Spam", std::nullopt},
      {"Mailbox", std::nullopt},
      {"Mailbox/", std::nullopt},
      {"Mailbox/a//b", std::nullopt},
      {"Mailbox/v1.2", std::nullopt},
      {"Mailbox/Entw\xc3\xbcrfe", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MaildirFolderDirectory(maildir, "Mailbox/Inbox", c.path), c.directory) << c.path;
  }
}

}  // namespace
