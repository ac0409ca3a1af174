/*
 * Tests of QueuedTimer, whose expiries reach a callback through the thread's message queue. A
 * timer is opened, given a callback with Listen, then armed once or at an interval; nothing is
 * reported until the thread dispatches messages.
 */
#include "queued_timer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "platform/message_queue.h"

namespace {

using namespace std::chrono_literals;

// Dispatches the thread's messages until `done`, or until a generous time has passed.
bool PumpUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  MSG message{};
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&message);
    std::this_thread::sleep_for(1ms);
  }
  return done();
}

TEST(QueuedTimerTest, ExpiresOnceWhenArmedEvenForNoTimeAtAll) {
  QueuedTimer timer;
  ASSERT_TRUE(timer.Open());
  int expiries = 0;
  ASSERT_TRUE(timer.Listen([&] { ++expiries; }));
  timer.Arm(0ns);  // zero would disarm a timer descriptor
  EXPECT_TRUE(PumpUntil([&] { return expiries == 1; }));
  // A time already past expires at once as well, and the timer can be armed again with the same
  // callback.
  timer.Arm(-5ms);
  EXPECT_TRUE(PumpUntil([&] { return expiries == 2; }));
}

TEST(QueuedTimerTest, ArmedEveryIntervalKeepsExpiringUntilClosed) {
  QueuedTimer timer;
  ASSERT_TRUE(timer.Open());
  int expiries = 0;
  ASSERT_TRUE(timer.Listen([&] { ++expiries; }));
  timer.ArmEvery(1ms);
  EXPECT_TRUE(PumpUntil([&] { return expiries >= 3; }));
  timer.Close();
  // Nothing is dispatched between Close and this line, so the count is final unless a leftover
  // message still reaches the callback. The sleep covers several 1 ms intervals.
  const int atClose = expiries;
  std::this_thread::sleep_for(5ms);
  MSG message{};
  while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&message);
  EXPECT_EQ(expiries, atClose) << "a closed timer reports nothing";
}

TEST(QueuedTimerTest, ListensOnlyWhenOpenAndToACallback) {
  QueuedTimer timer;
  // Refused because Open has not been called yet; the later refusal is for the null callback
  // alone.
  EXPECT_FALSE(timer.Listen([] {}));
  ASSERT_TRUE(timer.Open());
  EXPECT_FALSE(timer.Listen(nullptr));
  timer.Close();
  timer.Close();  // again: nothing
}

}  // namespace
