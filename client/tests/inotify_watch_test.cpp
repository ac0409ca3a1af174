/*
 * Tests of InotifyWatch, a wrapper around Linux inotify that can be drained directly with Read or
 * announce events through the thread's message queue with Listen. The order is Open, then Add for
 * a directory, then Read or Listen, and Close ends it. Most checks change files in a temporary
 * directory and compare the events seen with the changes made.
 */
#include "inotify_watch.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>

#include <cerrno>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/message_queue.h"
#include "testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Keeps the name as a string of its own, so a record stays valid after Read has returned.
struct Seen {
  int watch;
  uint32_t mask;
  uint32_t cookie;
  std::string name;
};

// Drains what is queued at the moment. With nothing queued, or with a closed watch, the result is
// empty and the call does not wait.
std::vector<Seen> ReadAll(InotifyWatch& watch) {
  std::vector<Seen> seen;
  watch.Read([&](const InotifyEvent& event) {
    seen.push_back({event.watch, event.mask, event.cookie, std::string(event.name)});
  });
  return seen;
}

class InotifyWatchTest : public ::testing::Test {
 protected:
  TempDir dir_;
  InotifyWatch watch_;
};

TEST_F(InotifyWatchTest, ReadsTheEventsInOrderWithTheirNamesAndTheRenamesCookie) {
  ASSERT_TRUE(watch_.Open()) << std::strerror(errno);
  // The mask leaves out writes and closes, so creating a file with content gives one event and the
  // rename two, three in all.
  const int descriptor = watch_.Add(dir_.path(), IN_CREATE | IN_MOVED_FROM | IN_MOVED_TO);
  ASSERT_GE(descriptor, 0) << std::strerror(errno);
  WriteTextFile(dir_.path() / "first", "x");
  fs::rename(dir_.path() / "first", dir_.path() / "second");

  const std::vector<Seen> seen = ReadAll(watch_);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].mask, IN_CREATE);
  EXPECT_EQ(seen[0].name, "first");
  EXPECT_EQ(seen[1].mask, IN_MOVED_FROM);
  EXPECT_EQ(seen[1].name, "first");
  EXPECT_EQ(seen[2].mask, IN_MOVED_TO);
  EXPECT_EQ(seen[2].name, "second");
  EXPECT_NE(seen[1].cookie, 0u);
  EXPECT_EQ(seen[1].cookie, seen[2].cookie) << "the two halves of one rename";
  for (const Seen& event : seen) EXPECT_EQ(event.watch, descriptor);
  EXPECT_TRUE(ReadAll(watch_).empty()) << "what was read is gone";
}

// More events than one read takes: every one of them arrives, none cut at a read's edge.
TEST_F(InotifyWatchTest, ReadsEverythingQueuedHoweverMuchThereIs) {
  ASSERT_TRUE(watch_.Open());
  ASSERT_GE(watch_.Add(dir_.path(), IN_CREATE), 0);
  const std::string longName(100, 'n');
  constexpr int kFiles = 500;  // about 60 KiB of events
  // Names of 101 to 103 characters are padded with nulls to 112 bytes, and a 16-byte header makes
  // 128 per event, 64000 bytes in all. The names differ, which matters because inotify merges
  // identical events that follow each other.
  for (int i = 0; i < kFiles; ++i) WriteTextFile(dir_.path() / (longName + std::to_string(i)), "");

  const std::vector<Seen> seen = ReadAll(watch_);
  ASSERT_EQ(seen.size(), static_cast<std::size_t>(kFiles));
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].name, longName + std::to_string(i));
  }
}

TEST_F(InotifyWatchTest, SaysWhatItCannotDo) {
  EXPECT_FALSE(watch_.IsOpen());
  EXPECT_TRUE(ReadAll(watch_).empty()) << "reading a closed watch reads nothing";
  EXPECT_FALSE(watch_.Listen([] {})) << "a closed watch has nothing to listen to";

  ASSERT_TRUE(watch_.Open());
  // Reset so that the ENOENT below is known to come from Add.
  errno = 0;
  EXPECT_EQ(watch_.Add(dir_.path() / "missing", IN_CREATE), -1);
  EXPECT_EQ(errno, ENOENT);

  watch_.Close();
  watch_.Close();  // again: nothing
  EXPECT_FALSE(watch_.IsOpen());
}

TEST_F(InotifyWatchTest, ListensThroughTheThreadsMessageQueueUntilClosed) {
  ASSERT_TRUE(watch_.Open());
  ASSERT_GE(watch_.Add(dir_.path(), IN_CREATE), 0);
  std::vector<Seen> seen;
  // The callback carries no event; it is told that something is waiting and has to call Read to
  // take it.
  ASSERT_TRUE(watch_.Listen([&] {
    watch_.Read([&](const InotifyEvent& event) {
      seen.push_back({event.watch, event.mask, event.cookie, std::string(event.name)});
    });
  }));
  WriteTextFile(dir_.path() / "arrived", "x");

  const auto deadline = std::chrono::steady_clock::now() + 30s;
  MSG message{};
  // The file exists already, but the callback runs only from DispatchMessage, so the queue is
  // pumped until the event arrives or 30 seconds are over.
  while (seen.empty() && std::chrono::steady_clock::now() < deadline) {
    while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&message);
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].name, "arrived");

  // Closed before the second file is made; pumping the queue afterwards must not reach the
  // callback again.
  watch_.Close();
  WriteTextFile(dir_.path() / "after", "x");
  while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&message);
  EXPECT_EQ(seen.size(), 1u) << "a closed watch reports nothing";
}

}  // namespace
