// QueuedTimer: a one-shot or repeating timer, read through the calling thread's
// message queue.
//
// The watchers of the training folders and of the Inbox (InboxWatcher, TrainingFolderWatcher,
// TrainingFolderPoller) share it: Open the descriptor, Listen for its expiries, Arm it for
// each change. The callback runs from the queue's input source, once per expiry read; a
// watcher posts from it to its message window, so that its reports run from DispatchMessage.
// Close (or the destructor) removes the source and closes the descriptor; it may be called at
// any time, again and again. Not thread-safe: one thread opens, arms and closes.
#ifndef CLIENT_SERVICES_QUEUED_TIMER_H
#define CLIENT_SERVICES_QUEUED_TIMER_H

#include <chrono>
#include <functional>

#include "platform/types.h"

class QueuedTimer {
 public:
  QueuedTimer() = default;
  ~QueuedTimer();
  QueuedTimer(const QueuedTimer&) = delete;
  QueuedTimer& operator=(const QueuedTimer&) = delete;

  // Opens a disarmed timer on the monotonic clock, closing any open one first. False, with
  // errno set, when the system refuses one.
  bool Open();
  // Runs `onExpired` from the calling thread's message queue when the timer has expired. False
  // when the timer is not open or the queue refuses the source.
  bool Listen(std::function<void()> onExpired);
  // Arms the timer to expire once, `after` from now; or every `interval`, the first time
  // `interval` from now. Each replaces what the timer was armed for; a duration below a moment
  // counts as one (zero would disarm the timer).
  void Arm(std::chrono::nanoseconds after);
  void ArmEvery(std::chrono::nanoseconds interval);
  void Close();

 private:
  int descriptor_ = -1;
  DWORD source_ = 0;
};

#endif  // CLIENT_SERVICES_QUEUED_TIMER_H
