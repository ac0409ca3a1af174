/*
 * Turns a timerfd into callbacks on the calling thread's message queue: the descriptor is opened,
 * registered as an input source, then armed. Open closes any earlier descriptor and source, so
 * Listen has to follow it.
 */
#include "queued_timer.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/message_queue.h"

namespace {

// At least a moment: a zero timespec disarms the timer.
timespec TimeSpecOf(std::chrono::nanoseconds duration) {
  duration = std::max(duration, std::chrono::nanoseconds(1));
  // tv_nsec must stay below one second, so whole seconds are split off: 1.5 s gives tv_sec 1 and
  // tv_nsec 500000000.
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
  timespec when{};
  when.tv_sec = static_cast<time_t>(seconds.count());
  when.tv_nsec = static_cast<long>((duration - seconds).count());
  return when;
}

}  // namespace

QueuedTimer::~QueuedTimer() { Close(); }

bool QueuedTimer::Open() {
  Close();
  descriptor_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  return descriptor_ >= 0;
}

bool QueuedTimer::Listen(std::function<void()> onExpired) {
  if (source_ != 0) RemoveInputSource(std::exchange(source_, 0));
  if (!onExpired) return false;
  source_ = AddInputSource(descriptor_, [this, onExpired = std::move(onExpired)] {
    uint64_t expirations = 0;
    // A read takes the whole count of expiries and resets it, so several left unread give one
    // callback. When the timer was armed anew in between, the non-blocking read fails and nothing
    // runs.
    if (::read(descriptor_, &expirations, sizeof expirations) == sizeof expirations &&
        expirations > 0) {
      onExpired();
    }
  });
  return source_ != 0;
}

void QueuedTimer::Arm(std::chrono::nanoseconds after) {
  itimerspec once{};
  // it_interval stays zero, which makes the timer fire once.
  once.it_value = TimeSpecOf(after);
  ::timerfd_settime(descriptor_, 0, &once, nullptr);
}

void QueuedTimer::ArmEvery(std::chrono::nanoseconds interval) {
  itimerspec every{};
  every.it_value = every.it_interval = TimeSpecOf(interval);
  ::timerfd_settime(descriptor_, 0, &every, nullptr);
}

void QueuedTimer::Close() {
  if (source_ != 0) RemoveInputSource(std::exchange(source_, 0));
  if (descriptor_ >= 0) ::close(std::exchange(descriptor_, -1));
}
