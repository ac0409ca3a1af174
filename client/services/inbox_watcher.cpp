#include "inbox_watcher.h"

#include <sys/inotify.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>
#include <utility>

#include "maildir_names.h"
#include "platform/message_queue.h"

namespace {

// Posted to the watcher's window: wParam kArrived when the quiet period is over, kLost when a
// watched directory went away.
constexpr UINT kWatcherMessage = WM_APP + 1;
constexpr WPARAM kArrived = 1;
constexpr WPARAM kLost = 2;

constexpr uint32_t kArrivalEvents = IN_CREATE | IN_MOVED_TO;
constexpr uint32_t kGoneEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;

// How many renames away from new/ and cur/ are remembered for their other half. The two halves
// of one rename come one after the other, so a few would do; the scan's own moves out of the
// folder leave halves that never pair.
constexpr std::size_t kRenamesRemembered = 256;

}  // namespace

InboxWatcher::InboxWatcher(std::filesystem::path folder, std::chrono::milliseconds quietPeriod,
                           std::chrono::milliseconds maxDelay, std::function<void()> onArrival,
                           std::function<void(const std::string&)> onLost)
    : folder_(std::move(folder)),
      quietPeriod_(quietPeriod),
      maxDelay_(maxDelay),
      onArrival_(std::move(onArrival)),
      onLost_(std::move(onLost)) {}

InboxWatcher::~InboxWatcher() { Stop(); }

bool InboxWatcher::Start(std::string* error) {
  Stop();
  lost_ = false;
  pendingSince_.reset();
  renamesFrom_.clear();
  if (!notifications_.Open() || !timer_.Open()) {
    *error = std::string("cannot watch for new mail: ") + std::strerror(errno);
    Stop();
    return false;
  }
  for (const char* part : {"new", "cur"}) {
    const std::string directory = (folder_ / part).string();
    if (notifications_.Add(directory, kArrivalEvents | IN_MOVED_FROM | IN_DELETE_SELF |
                                          IN_MOVE_SELF | IN_ONLYDIR) < 0) {
      *error = "cannot watch " + directory + " for new mail: " + std::strerror(errno);
      Stop();
      return false;
    }
  }
  window_ = CreateMessageWindow([this](UINT message, WPARAM wParam, LPARAM) -> LRESULT {
    if (message != kWatcherMessage) return 0;
    if (wParam == kArrived && !lost_) {
      onArrival_();
    } else if (wParam == kLost && !lost_) {
      lost_ = true;
      onLost_("the Inbox's directories in " + folder_.string() + " have gone away");
    }
    return 0;
  });
  const bool listening =
      notifications_.Listen([this] { ReadNotifications(); }) && timer_.Listen([this] {
        pendingSince_.reset();
        PostMessage(window_, kWatcherMessage, kArrived, 0);
      });
  if (window_ == nullptr || !listening) {
    *error = "cannot watch for new mail: the message queue refused the watcher";
    Stop();
    return false;
  }
  return true;
}

void InboxWatcher::Stop() {
  notifications_.Close();
  timer_.Close();
  if (window_ != nullptr) DestroyWindow(std::exchange(window_, nullptr));
}

void InboxWatcher::ReadNotifications() {
  bool arrived = false;
  bool gone = false;
  notifications_.Read([&](const InotifyEvent& event) {
    if ((event.mask & IN_Q_OVERFLOW) != 0) arrived = true;  // events were lost: look again
    if ((event.mask & kGoneEvents) != 0) gone = true;
    if ((event.mask & IN_ISDIR) != 0) return;
    if ((event.mask & IN_MOVED_FROM) != 0) {
      RememberRenameFrom(event.cookie, std::string(UniquePartOf(event.name)));
    } else if ((event.mask & IN_MOVED_TO) != 0) {
      if (!TakeRenameFrom(event.cookie, UniquePartOf(event.name))) arrived = true;
    } else if ((event.mask & IN_CREATE) != 0) {
      arrived = true;
    }
  });
  if (gone) {
    PostMessage(window_, kWatcherMessage, kLost, 0);
  } else if (arrived) {
    const Clock::time_point now = Clock::now();
    if (!pendingSince_) pendingSince_ = now;
    ArmTimer();
  }
}

void InboxWatcher::RememberRenameFrom(uint32_t cookie, std::string uniquePart) {
  if (renamesFrom_.size() == kRenamesRemembered) renamesFrom_.pop_front();
  renamesFrom_.emplace_back(cookie, std::move(uniquePart));
}

bool InboxWatcher::TakeRenameFrom(uint32_t cookie, std::string_view uniquePart) {
  for (auto rename = renamesFrom_.rbegin(); rename != renamesFrom_.rend(); ++rename) {
    if (rename->first != cookie) continue;
    const bool sameMessage = rename->second == uniquePart;
    renamesFrom_.erase(std::next(rename).base());
    return sameMessage;
  }
  return false;
}

void InboxWatcher::ArmTimer() {
  // Each arrival moves the end of the quiet period, up to the longest delay after the first
  // arrival not yet reported.
  const Clock::time_point now = Clock::now();
  const Clock::time_point due = std::min(now + quietPeriod_, *pendingSince_ + maxDelay_);
  timer_.Arm(due - now);
}
