/*
 * Tests of InboxWatcher, which watches a Maildir and reports new mail through one callback and the
 * loss of the folder through another. Both callbacks run while the test's own thread dispatches
 * messages, so a test changes files first and then pumps the queue until a counter moves or a time
 * has passed. Deliveries close together are merged into one report after a quiet period, with a
 * longest delay as the upper bound. The counters in the fixture are written by the callbacks and
 * need no lock.
 */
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
  // Runs after the members are constructed, so watcher_ exists before its Maildir does; the
  // folders have to be there by the time Start is called.
  void SetUp() override {
    for (const char* part : {"cur", "new", "tmp"}) fs::create_directories(maildir_ / part);
  }

  // Delivers as a delivery agent does: writes into tmp/, then renames into `part`.
  void Deliver(const std::string& name, const char* part = "new") {
    // The rename makes the finished file appear in one step, so a watcher never sees a
    // half-written message under its final name.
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
    // Asked once more after the loop, so a condition met by the last dispatch still counts when
    // the deadline has passed.
    return done();
  }

  // Dispatches the thread's messages for `duration`.
  static void PumpFor(std::chrono::milliseconds duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end) {
      DispatchWaiting();
      std::this_thread::sleep_for(5ms);
    }
  }

  TempDir dir_;
  const fs::path maildir_ = dir_.path() / "Maildir";
  int arrivals_ = 0;
  int lost_ = 0;
  std::string lostReason_;
  // Declared last because its callbacks write to the counters above: it is built after them and
  // destroyed before them. The two durations are the quiet period and the longest delay.
  InboxWatcher watcher_{maildir_, 100ms, 500ms, [this] { ++arrivals_; },
                        [this](const std::string& why) {
                          ++lost_;
                          lostReason_ = why;
                        }};
};

TEST_F(InboxWatcherTest, ReportsABurstOfDeliveriesOnce) {
  std::string error;
  ASSERT_TRUE(watcher_.Start(&error)) << error;
  // All twenty are made before anything is dispatched. The bound below is loose, since a slow
  // machine may spread the burst over more than one quiet period.
  for (int i = 0; i < 20; ++i) Deliver("burst." + std::to_string(i) + ".host");
  EXPECT_TRUE(PumpUntil([&] { return arrivals_ > 0; }));
  EXPECT_LT(arrivals_, 20) << "a burst is reported once its quiet period is over";
}

TEST_F(InboxWatcherTest, ReportsASteadyTrickleWithoutWaitingForItToEnd) {
  std::string error;
  ASSERT_TRUE(watcher_.Start(&error)) << error;
  // A delivery every 50 ms never leaves the 100 ms quiet period; the longest delay (500 ms)
  // bounds the wait all the same.
  const auto end = std::chrono::steady_clock::now() + 2s;
  // Two seconds hold four of the longest delays; asking for two reports leaves room for a slow
  // machine. Nothing is dispatched after the loop, so each report counted came during the trickle.
  for (int i = 0; std::chrono::steady_clock::now() < end; ++i) {
    Deliver("trickle." + std::to_string(i) + ".host");
    PumpFor(50ms);
  }
  EXPECT_GE(arrivals_, 2) << "reported while the trickle went on";
}

// The part of the name before the colon identifies the message. "1.a.host" stays the same when
// ":2," becomes ":2,S", whereas "5.e.host" turning into "6.other.host" is a new message.
TEST_F(InboxWatcherTest, RenamesThatKeepTheMessageAreNoArrivals) {
  const struct {
    const char* from;  // "<part>/<name>", made before watching starts
    const char* to;
    bool arrival;
  } cases[] = {
      {"cur/1.a.host:2,", "cur/1.a.host:2,S", false},      // marked read
      {"cur/2.b.host:2,S", "cur/2.b.host:2,ST", false},    // marked deleted
      {"new/3.c.host", "cur/3.c.host:2,", false},          // taken into cur/
      {"new/4.d.host", "cur/4.d.host:2,S", false},         // taken into cur/ and read
      {"cur/5.e.host:2,S", "cur/6.other.host:2,S", true},  // another message's name
      {"cur/7.f.host:1,x", "cur/7.f.host:2,S", false},     // an info part of another kind
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    ++index;
    // Written before Start, so that making the file is not itself taken for an arrival.
    WriteTextFile(maildir_ / c.from, "Subject: hello\n\nbody\n");
    std::string error;
    ASSERT_TRUE(watcher_.Start(&error)) << error;
    arrivals_ = 0;
    fs::rename(maildir_ / c.from, maildir_ / c.to);
    if (c.arrival) {
      EXPECT_TRUE(PumpUntil([&] { return arrivals_ == 1; }));
    } else {
      PumpFor(400ms);  // four quiet periods
      EXPECT_EQ(arrivals_, 0);
    }
    // A delivery after them is still seen.
    Deliver("after." + std::to_string(index) + ".host");
    // Counts the rename's own report too, where there is one. That report was awaited above, so
    // the two cannot merge into one.
    EXPECT_TRUE(PumpUntil([&] { return arrivals_ == (c.arrival ? 2 : 1); }));
    // Stopped so that the next case can write its file unseen and start the same watcher again.
    watcher_.Stop();
  }
}

TEST_F(InboxWatcherTest, SeesMessagesMovedIntoCurAndWrittenDirectly) {
  std::string error;
  ASSERT_TRUE(watcher_.Start(&error)) << error;
  Deliver("moved.host", "cur");
  // Waiting here keeps the two deliveries apart; made together they could fall into one quiet
  // period and be reported once.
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
  // Two directories vanished, so a second report might still be queued; dispatching again gives it
  // the chance to show.
  DispatchWaiting();
  EXPECT_EQ(lost_, 1);
  EXPECT_EQ(arrivals_, 0);
}

TEST_F(InboxWatcherTest, CannotWatchAFolderThatIsNoMaildir) {
  // Constructing a watcher for a missing folder is allowed; the failure comes from Start, whose
  // error has to name the path.
  InboxWatcher nowhere(
      dir_.path() / "none", 100ms, 500ms, [] {}, [](const std::string&) {});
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
