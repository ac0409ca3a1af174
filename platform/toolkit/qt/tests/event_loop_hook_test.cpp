// The message queue made one with an outside event loop (message_queue.h, ForeignEventLoop):
// what the desktop back end relies on, shown with a loop of the test's own.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "message_queue.h"
#include "platform/toolkit.h"

namespace {

constexpr UINT kInput = WM_APP + 1;
constexpr UINT kFromThread = WM_APP + 2;

// Records the calls; its "events" are functions run when it processes.
class ScriptedLoop final : public toolkit::ForeignEventLoop {
 public:
  void ProcessPending() override {
    ++pendingRuns;
    RunEvents();
  }
  void WaitFor(const std::vector<int>& descriptors) override {
    ++waits;
    watched = descriptors;
    if (RunEvents()) return;
    std::vector<pollfd> polled;
    for (int fd : descriptors) polled.push_back({fd, POLLIN, 0});
    ::poll(polled.data(), polled.size(), 5000);
  }

  std::vector<std::function<void()>> events;
  int pendingRuns = 0;
  int waits = 0;
  std::vector<int> watched;

 private:
  bool RunEvents() {
    if (events.empty()) return false;
    auto run = std::move(events);
    events.clear();
    for (auto& event : run) event();
    return true;
  }
};

class EventLoopHookTest : public testing::Test {
 protected:
  void SetUp() override {
    Drain();
    toolkit::SetThreadEventLoop(&loop_);
  }
  void TearDown() override {
    toolkit::SetThreadEventLoop(nullptr);
    Drain();
  }
  static void Drain() {
    MSG message{};
    while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
  }

  ScriptedLoop loop_;
};

TEST_F(EventLoopHookTest, PeekRunsTheLoopsWaitingEventsFirst) {
  // The desktop's input, turned into a posted message by the loop's handler, is seen by the
  // very peek that ran it (a progress dialog's pump sees a click on Cancel).
  loop_.events.push_back([] { PostMessage(nullptr, kInput, 7, 0); });
  MSG message{};
  ASSERT_TRUE(PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(message.message, kInput);
  EXPECT_EQ(message.wParam, 7u);
  EXPECT_EQ(loop_.pendingRuns, 1);
  EXPECT_EQ(loop_.waits, 0);
}

// A loop whose user acts while it waits.
class ActingWhileWaiting final : public toolkit::ForeignEventLoop {
 public:
  void ProcessPending() override {}
  void WaitFor(const std::vector<int>& /*descriptors*/) override {
    ++waits;
    PostMessage(nullptr, kInput, 9, 0);
  }
  int waits = 0;
};

TEST_F(EventLoopHookTest, GetMessageWaitsInTheLoopForItsEvents) {
  ActingWhileWaiting loop;
  toolkit::SetThreadEventLoop(&loop);
  MSG message{};
  ASSERT_TRUE(GetMessage(&message, nullptr, 0, 0));
  EXPECT_EQ(message.message, kInput);
  EXPECT_EQ(message.wParam, 9u);
  EXPECT_EQ(loop.waits, 1);
}

TEST_F(EventLoopHookTest, AWaitInTheLoopEndsOnAPostFromAnotherThreadAndOnASource) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  bool sourceRan = false;
  const DWORD source = AddInputSource(ends[0], [&] {
    char byte;
    EXPECT_EQ(::read(ends[0], &byte, 1), 1);
    sourceRan = true;
    PostMessage(nullptr, kInput, 0, 0);
  });

  // A window of this thread receives the other thread's post.
  const HWND window = CreateMessageWindow([](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
  std::thread poster([window] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    PostMessage(window, kFromThread, 0, 0);
  });
  MSG message{};
  ASSERT_TRUE(GetMessage(&message, nullptr, 0, 0));
  poster.join();
  DestroyWindow(window);
  EXPECT_EQ(message.message, kFromThread);
  EXPECT_GE(loop_.waits, 1);
  // The loop watched the queue's self-pipe and the source.
  EXPECT_NE(std::find(loop_.watched.begin(), loop_.watched.end(), ends[0]), loop_.watched.end());
  EXPECT_EQ(loop_.watched.size(), 2u);

  ASSERT_EQ(::write(ends[1], "x", 1), 1);
  ASSERT_TRUE(GetMessage(&message, nullptr, 0, 0));
  EXPECT_TRUE(sourceRan);
  EXPECT_EQ(message.message, kInput);

  RemoveInputSource(source);
  ::close(ends[0]);
  ::close(ends[1]);
}

TEST_F(EventLoopHookTest, WithoutALoopTheQueueAloneIsPolled) {
  toolkit::SetThreadEventLoop(nullptr);
  PostMessage(nullptr, kInput, 0, 0);
  MSG message{};
  ASSERT_TRUE(GetMessage(&message, nullptr, 0, 0));
  EXPECT_EQ(message.message, kInput);
  EXPECT_EQ(loop_.pendingRuns, 0);
  EXPECT_EQ(loop_.waits, 0);
}

}  // namespace
