// The message queue and pump: posting, peeking, waiting, dispatching, quitting, input sources.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "platform/toolkit.h"
#include "toolkit_test_support.h"

namespace {

using toolkit_test::DrainQueue;

// Exercises the queue mostly from a single thread, with windows whose procedures log what they
// receive. MakeWindow adds a window and its log together, and Received finds the log again by the
// window's position. The queue outlasts a single test, so the fixture empties it on both sides
// before the windows are destroyed. Later tests add input sources over a Pipe, whose callbacks run
// while the queue is being looked at.
class MessageQueueTest : public ::testing::Test {
 protected:
  MessageQueueTest() { DrainQueue(); }
  ~MessageQueueTest() override {
    DrainQueue();
    // Destroying a window still sends it messages, so this happens while the logs exist. A test
    // may have destroyed one of these windows already.
    for (HWND window : windows_) DestroyWindow(window);
  }

  // A message window that records the messages it receives (see Received) and answers each
  // with its number plus one.
  HWND MakeWindow() {
    // The window procedure keeps this pointer. A deque does not move its elements when it grows at
    // the end, where a vector could leave the pointer dangling.
    std::vector<UINT>* received = &received_.emplace_back();
    const HWND window = CreateMessageWindow([received](UINT message, WPARAM, LPARAM) {
      received->push_back(message);
      return static_cast<LRESULT>(message) + 1;
    });
    windows_.push_back(window);
    return window;
  }

  const std::vector<UINT>& Received(HWND window) const {
    // The window must come from MakeWindow; for another handle the position would lie past the end
    // of the logs.
    const auto index = std::find(windows_.begin(), windows_.end(), window) - windows_.begin();
    return received_[static_cast<std::size_t>(index)];
  }

  std::vector<HWND> windows_;
  std::deque<std::vector<UINT>> received_;  // of windows_, in order
};

TEST_F(MessageQueueTest, PeekMessageNeverWaitsAndLooksWithoutTakingUnlessAsked) {
  MSG message{};
  EXPECT_FALSE(PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_FALSE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE));

  PostMessage(nullptr, WM_APP, 7, 8);
  PostMessage(nullptr, WM_APP + 1, 0, 0);
  // Looking without taking leaves the message in front, so the next call returns the same one.
  ASSERT_TRUE(PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(message.message, WM_APP);
  ASSERT_TRUE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, WM_APP);
  EXPECT_EQ(message.wParam, 7u);
  EXPECT_EQ(message.lParam, 8);
  ASSERT_TRUE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, WM_APP + 1);
  EXPECT_FALSE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueueTest, FiltersTakeMessagesOfOneWindowOrOneRange) {
  const HWND first = MakeWindow();
  const HWND second = MakeWindow();
  PostMessage(first, WM_APP + 1, 0, 0);
  PostMessage(second, WM_APP + 2, 0, 0);
  PostMessage(nullptr, WM_APP + 3, 0, 0);
  PostMessage(second, WM_CHAR, 'x', 0);

  MSG message{};
  // The first window's message is older, but the filter passes over it. Two zeros as the range
  // mean any message.
  ASSERT_TRUE(PeekMessage(&message, second, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, WM_APP + 2);
  ASSERT_TRUE(PeekMessage(&message, nullptr, WM_CHAR, WM_CHAR, PM_REMOVE));
  EXPECT_EQ(message.hwnd, second);
  // A message posted to no window is still waiting, and a window filter does not match it.
  EXPECT_FALSE(PeekMessage(&message, second, 0, 0, PM_REMOVE));
  ASSERT_TRUE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, WM_APP + 1);
  ASSERT_TRUE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, WM_APP + 3);
  EXPECT_EQ(message.hwnd, nullptr);
}

TEST_F(MessageQueueTest, DispatchHandsEachMessageToItsWindow) {
  const HWND first = MakeWindow();
  const HWND second = MakeWindow();
  PostMessage(first, WM_APP, 0, 0);
  PostMessage(second, WM_APP + 1, 0, 0);
  PostMessage(first, WM_APP + 2, 0, 0);

  MSG message{};
  std::vector<LRESULT> results;
  while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
    // These are not key messages, so there is nothing to translate.
    EXPECT_FALSE(TranslateMessage(&message));
    results.push_back(DispatchMessage(&message));
  }
  EXPECT_EQ(Received(first), (std::vector<UINT>{WM_APP, WM_APP + 2}));
  EXPECT_EQ(Received(second), (std::vector<UINT>{WM_APP + 1}));
  EXPECT_EQ(results, (std::vector<LRESULT>{WM_APP + 1, WM_APP + 2, WM_APP + 3}));
}

TEST_F(MessageQueueTest, MessagesForADestroyedWindowGoNowhere) {
  const HWND window = MakeWindow();
  PostMessage(window, WM_APP, 0, 0);
  DestroyWindow(window);
  // These two are delivered straight to the window during destruction, while the posted message
  // stays in the queue.
  EXPECT_EQ(Received(window), (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));

  MSG message{};
  ASSERT_TRUE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.hwnd, window);
  // The window would have answered WM_APP + 1; a result of 0 and an unchanged log show that it was
  // not called.
  EXPECT_EQ(DispatchMessage(&message), 0);
  EXPECT_EQ(Received(window).size(), 2u);
  EXPECT_FALSE(PostMessage(window, WM_APP, 0, 0));
}

TEST_F(MessageQueueTest, QuitFollowsThePostedMessagesAndEndsGetMessage) {
  PostQuitMessage(3);
  PostMessage(nullptr, WM_APP, 0, 0);

  MSG message{};
  // The quit request was made first, yet the posted message comes out before it.
  EXPECT_EQ(GetMessage(&message, nullptr, 0, 0), TRUE);
  EXPECT_EQ(message.message, WM_APP);
  ASSERT_TRUE(PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(message.message, WM_QUIT);
  // FALSE is what ends a message loop. This call also takes the request, so the queue is empty
  // afterwards.
  EXPECT_EQ(GetMessage(&message, nullptr, 0, 0), FALSE);
  EXPECT_EQ(message.message, WM_QUIT);
  EXPECT_EQ(message.wParam, 3u);
  EXPECT_FALSE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueueTest, AWindowFilterLeavesTheQuitRequest) {
  const HWND window = MakeWindow();
  PostQuitMessage(0);
  MSG message{};
  // The quit request belongs to no window, so a loop that waits for one window's messages does not
  // swallow it.
  EXPECT_FALSE(PeekMessage(&message, window, 0, 0, PM_REMOVE));
  EXPECT_TRUE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, WM_QUIT);
}

TEST_F(MessageQueueTest, GetMessageWaitsForAPostFromAnotherThread) {
  const HWND window = MakeWindow();
  // The post may come before or after GetMessage starts to wait; both orders must give the same
  // result.
  std::thread poster([window] { PostMessage(window, WM_APP + 5, 0, 0); });
  MSG message{};
  EXPECT_EQ(GetMessage(&message, nullptr, 0, 0), TRUE);
  poster.join();
  EXPECT_EQ(message.hwnd, window);
  EXPECT_EQ(message.message, WM_APP + 5);
}

// Owns both ends of a pipe and closes them at the end. An end of -1 is not open, and
// AddInputSource refuses that value, so a failed pipe call shows up as a failed registration.
class Pipe {
 public:
  Pipe() {
    int ends[2];
    if (::pipe(ends) == 0) {
      read_ = ends[0];
      write_ = ends[1];
    }
  }
  ~Pipe() {
    CloseRead();
    if (write_ >= 0) ::close(write_);
  }
  // A copy would close the same descriptors a second time.
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  int read_end() const { return read_; }
  void Write(char byte) const { [[maybe_unused]] const ssize_t count = ::write(write_, &byte, 1); }
  char Read() const {
    char byte = 0;
    [[maybe_unused]] const ssize_t count = ::read(read_, &byte, 1);
    return byte;
  }
  void CloseRead() {
    if (read_ >= 0) ::close(read_);
    // Keeps the destructor from closing the number again, which by then might name another file.
    read_ = -1;
  }

 private:
  int read_ = -1;
  int write_ = -1;
};

TEST_F(MessageQueueTest, GetMessageWaitsForAnInputSource) {
  Pipe pipe;
  // The callback reads the byte, as otherwise the descriptor would stay readable, and turns it
  // into a message. Waking up alone would not let GetMessage return.
  const DWORD source = AddInputSource(pipe.read_end(), [&pipe] {
    PostMessage(nullptr, WM_APP, static_cast<WPARAM>(pipe.Read()), 0);
  });
  ASSERT_NE(source, 0u);
  std::thread writer([&pipe] { pipe.Write('n'); });
  MSG message{};
  EXPECT_EQ(GetMessage(&message, nullptr, 0, 0), TRUE);
  writer.join();
  EXPECT_EQ(message.message, WM_APP);
  EXPECT_EQ(message.wParam, static_cast<WPARAM>('n'));
  // Removed while the pipe still exists, since the callback refers to it.
  EXPECT_TRUE(RemoveInputSource(source));
}

TEST_F(MessageQueueTest, InputSourcesRunWhenTheQueueIsLookedAtUntilRemoved) {
  Pipe pipe;
  int runs = 0;
  const DWORD source = AddInputSource(pipe.read_end(), [&] {
    pipe.Read();
    ++runs;
  });
  MSG message{};
  EXPECT_FALSE(PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(runs, 0);

  pipe.Write('a');
  // The callback ran, but it posted nothing, so there is still no message to return.
  EXPECT_FALSE(PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(runs, 1);

  EXPECT_TRUE(RemoveInputSource(source));
  EXPECT_FALSE(RemoveInputSource(source));
  pipe.Write('b');
  // The byte stays unread in the pipe, and the count shows that a removed source is not called
  // again.
  EXPECT_FALSE(PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(runs, 1);
}

TEST_F(MessageQueueTest, ASourceWhoseDescriptorWasClosedIsDropped) {
  Pipe pipe;
  int runs = 0;
  const DWORD source = AddInputSource(pipe.read_end(), [&runs] { ++runs; });
  pipe.CloseRead();
  MSG message{};
  // Looking at the queue finds the descriptor closed and drops the source without running its
  // callback, so there is nothing left to remove below.
  EXPECT_FALSE(PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(runs, 0);
  EXPECT_FALSE(RemoveInputSource(source));
}

TEST_F(MessageQueueTest, BadSourcesAreRefused) {
  EXPECT_EQ(AddInputSource(-1, [] {}), 0u);
  // Descriptor 0 is a valid number, so it is the missing callback that is refused here.
  EXPECT_EQ(AddInputSource(0, nullptr), 0u);
}

TEST_F(MessageQueueTest, TranslateMessagePostsTheCharacterOfAKey) {
  const HWND window = MakeWindow();
  struct Case {
    WPARAM key;
    WPARAM character;  // 0: none
  };
  // Letters come out in lower case, digits unchanged, and a function key has no character, so
  // nothing is posted for it.
  for (const Case c : {Case{VK_ESCAPE, 27}, Case{VK_RETURN, 13}, Case{'A', 'a'}, Case{'7', '7'},
                       Case{0x70 /* F1 */, 0}}) {
    // Handed over directly and never queued, so what is found in the queue afterwards was posted
    // by TranslateMessage.
    const MSG key{window, WM_KEYDOWN, c.key, 0};
    EXPECT_EQ(TranslateMessage(&key), c.character != 0 ? TRUE : FALSE) << c.key;
    MSG message{};
    if (c.character == 0) {
      EXPECT_FALSE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE));
      continue;
    }
    ASSERT_TRUE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.hwnd, window);
    EXPECT_EQ(message.message, WM_CHAR);
    EXPECT_EQ(message.wParam, c.character);
  }
}

TEST_F(MessageQueueTest, NullArgumentsAreRefused) {
  EXPECT_FALSE(PeekMessage(nullptr, nullptr, 0, 0, PM_REMOVE));
  // Not 0, which would mean that a quit request had arrived.
  EXPECT_EQ(GetMessage(nullptr, nullptr, 0, 0), -1);
  EXPECT_EQ(DispatchMessage(nullptr), 0);
  EXPECT_FALSE(TranslateMessage(nullptr));
}

}  // namespace
