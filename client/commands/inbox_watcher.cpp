/*
 * Turns inotify events into one callback per burst, in steps that all run on the thread's message
 * queue. ReadNotifications drains the events and arms the timer, ReadTimer posts kArrived when it
 * expires, and the window's handler runs the callback. A directory that goes away skips the timer
 * and posts kLost directly. Stop releases whatever is held, so Start also uses it to undo a start
 * that failed halfway.
 */
#include "inbox_watcher.h"

#include <sys/inotify.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/message_queue.h"

namespace {

// Posted to the watcher's window: wParam kArrived when the quiet period is over, kLost when a
// watched directory went away.
constexpr UINT kWatcherMessage = WM_APP + 1;
constexpr WPARAM kArrived = 1;
constexpr WPARAM kLost = 2;

constexpr uint32_t kArrivalEvents = IN_CREATE | IN_MOVED_TO;
// The kernel sends IN_IGNORED and IN_UNMOUNT unasked, so they are tested here but not requested in
// inotify_add_watch.
constexpr uint32_t kGoneEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;

}  // namespace

InboxWatcher::InboxWatcher(std::filesystem::path folder, std::chrono::milliseconds quietPeriod,
                           std::function<void()> onArrival,
                           std::function<void(const std::string&)> onLost)
    : folder_(std::move(folder)),
      quietPeriod_(quietPeriod),
      onArrival_(std::move(onArrival)),
      onLost_(std::move(onLost)) {}

InboxWatcher::~InboxWatcher() { Stop(); }

bool InboxWatcher::Start(std::string* error) {
  Stop();
  lost_ = false;
  notifications_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  timer_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (notifications_ < 0 || timer_ < 0) {
    *error = std::string("cannot watch for new mail: ") + std::strerror(errno);
    // Called after the sentence is built, since closing a descriptor may change errno.
    Stop();
    return false;
  }
  for (const char* part : {"new", "cur"}) {
    const std::string directory = (folder_ / part).string();
    // IN_ONLYDIR makes this fail for a path that is not a directory, so both new/ and cur/ must
    // exist when watching starts.
    if (::inotify_add_watch(notifications_, directory.c_str(),
                            kArrivalEvents | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR) < 0) {
      *error = "cannot watch " + directory + " for new mail: " + std::strerror(errno);
      Stop();
      return false;
    }
  }
  window_ = CreateMessageWindow([this](UINT message, WPARAM wParam, LPARAM) -> LRESULT {
    if (message != kWatcherMessage) return 0;
    // One loss can post kLost more than once, as each directory sends its own events; lost_ lets
    // only the first through.
    if (wParam == kArrived && !lost_) {
      onArrival_();
    } else if (wParam == kLost && !lost_) {
      lost_ = true;
      onLost_("the Inbox's directories in " + folder_.string() + " have gone away");
    }
    return 0;
  });
  notificationSource_ = AddInputSource(notifications_, [this] { ReadNotifications(); });
  timerSource_ = AddInputSource(timer_, [this] { ReadTimer(); });
  if (window_ == nullptr || notificationSource_ == 0 || timerSource_ == 0) {
    *error = "cannot watch for new mail: the message queue refused the watcher";
    Stop();
    return false;
  }
  return true;
}

void InboxWatcher::Stop() {
  // The sources go before their descriptors are closed, so that the queue does not poll a closed
  // or reused number. Each exchange leaves the empty value behind, which makes a second Stop
  // harmless.
  if (notificationSource_ != 0) RemoveInputSource(std::exchange(notificationSource_, 0));
  if (timerSource_ != 0) RemoveInputSource(std::exchange(timerSource_, 0));
  if (window_ != nullptr) DestroyWindow(std::exchange(window_, nullptr));
  if (notifications_ >= 0) ::close(std::exchange(notifications_, -1));
  if (timer_ >= 0) ::close(std::exchange(timer_, -1));
}

void InboxWatcher::ReadNotifications() {
  alignas(inotify_event) char buffer[16 * 1024];
  bool arrived = false;
  bool gone = false;
  for (;;) {
    const ssize_t length = ::read(notifications_, buffer, sizeof buffer);
    if (length <= 0) break;  // drained (EAGAIN), or the descriptor failed
    for (ssize_t offset = 0; offset < length;) {
      inotify_event event;
      std::memcpy(&event, buffer + offset, sizeof event);
      if ((event.mask & IN_Q_OVERFLOW) != 0) arrived = true;  // events were lost: look again
      if ((event.mask & kArrivalEvents) != 0 && (event.mask & IN_ISDIR) == 0) arrived = true;
      if ((event.mask & kGoneEvents) != 0) gone = true;
      // A name of event.len bytes, padding included, follows the fixed part: 16 bytes and a len of
      // 32 advance by 48.
      offset += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
    }
  }
  // A loss outranks arrivals read in the same batch.
  if (gone) {
    PostMessage(window_, kWatcherMessage, kLost, 0);
  } else if (arrived) {
    ArmTimer();
  }
}

void InboxWatcher::ArmTimer() {
  // Setting the timer again moves the end of the quiet period.
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(quietPeriod_);
  // The nanoseconds must stay below one billion, so whole seconds are split off: 1500 ms gives 1 s
  // and 500000000 ns.
  const auto nanoseconds =
      std::chrono::duration_cast<std::chrono::nanoseconds>(quietPeriod_ - seconds);
  itimerspec when{};
  when.it_value.tv_sec = static_cast<time_t>(seconds.count());
  when.it_value.tv_nsec = static_cast<long>(nanoseconds.count());
  // A time of zero would disarm the timer, so a quiet period of zero waits one nanosecond instead.
  if (when.it_value.tv_sec == 0 && when.it_value.tv_nsec == 0) when.it_value.tv_nsec = 1;
  ::timerfd_settime(timer_, 0, &when, nullptr);
}

void InboxWatcher::ReadTimer() {
  uint64_t expirations = 0;
  // If the timer was set again after it expired but before this read, the nonblocking read fails
  // and nothing is posted until the new end.
  if (::read(timer_, &expirations, sizeof expirations) == sizeof expirations && expirations > 0) {
    PostMessage(window_, kWatcherMessage, kArrived, 0);
  }
}
