#include "inbox_watcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "platform/message_queue.h"
#include "testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class InboxWatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* part : {"cur", "new", "tmp"}) fs::create_directories(maildir_ / part);
  }

  // Delivers as a delivery agent does: writes into tmp/, then renames into `part`.
  void Deliver(const std::string& name, const char* part = "new") {
    WriteTextFile(maildir_ / "tmp" / name, "Subject: hello\n\nbody\n");
    fs::rename(maildir_ / "tmp" / name, maildir_ / part / name);
  }

  // Dispatches the messages waiting in the thread's queue.
  static void DispatchWaiting() {
    MSG message{};
    while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessage(&message);
    }
  }

  // Dispatches the thread's messages until `done`, or until a generous time has passed.
  static bool PumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      DispatchWaiting();
      std::this_thread::sleep_for(5ms);
    }
    return done();
  }

  TempDir dir_;
  const fs::path maildir_ = dir_.path() / "Maildir";
  int arrivals_ = 0;
  int lost_ = 0;
  std::string lostReason_;
  InboxWatcher watcher_{maildir_, 100ms, [this] { ++arrivals_; },
                        [this](const std::string& why) {
                          ++lost_;
                          lostReason_ = why;
                        }};
};

TEST_F(InboxWatcherTest, ReportsABurstOfDeliveriesOnce) {
  std::string error;
  ASSERT_TRUE(watcher_.Start(&error)) << error;
  for (int i = 0; i < 20; ++i) Deliver("burst." + std::to_string(i) + ".host");
  EXPECT_TRUE(PumpUntil([&] { return arrivals_ > 0; }));
  EXPECT_LT(arrivals_, 20) << "a burst is reported once its quiet period is over";
}

TEST_F(InboxWatcherTest, SeesMessagesMovedIntoCurAndWrittenDirectly) {
  std::string error;
  ASSERT_TRUE(watcher_.Start(&error)) << error;
  Deliver("moved.host", "cur");
  ASSERT_TRUE(PumpUntil([&] { return arrivals_ == 1; }));
  WriteTextFile(maildir_ / "new" / "written.host", "Subject: direct\n\n");
  EXPECT_TRUE(PumpUntil([&] { return arrivals_ == 2; }));
  EXPECT_EQ(lost_, 0);
}

TEST_F(InboxWatcherTest, ReportsOnceWhenTheInboxGoesAway) {
  std::string error;
  ASSERT_TRUE(watcher_.Start(&error)) << error;
  fs::remove_all(maildir_ / "new");
  fs::remove_all(maildir_ / "cur");
  ASSERT_TRUE(PumpUntil([&] { return lost_ > 0; }));
  EXPECT_NE(lostReason_.find(maildir_.string()), std::string::npos) << lostReason_;
  DispatchWaiting();
  EXPECT_EQ(lost_, 1);
  EXPECT_EQ(arrivals_, 0);
}

TEST_F(InboxWatcherTest, CannotWatchAFolderThatIsNoMaildir) {
  InboxWatcher nowhere(
      dir_.path() / "none", 100ms, [] {}, [](const std::string&) {});
  std::string error;
  EXPECT_FALSE(nowhere.Start(&error));
  EXPECT_NE(error.find((dir_.path() / "none").string()), std::string::npos) << error;
}

TEST_F(InboxWatcherTest, StopEndsTheReports) {
  std::string error;
  ASSERT_TRUE(watcher_.Start(&error)) << error;
  watcher_.Stop();
  Deliver("after.host");
  DispatchWaiting();
  EXPECT_EQ(arrivals_, 0);
}

}  // namespace
