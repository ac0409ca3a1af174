#include "training_folder_watcher.h"

#include <sys/inotify.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "maildir_names.h"
#include "platform/message_queue.h"

namespace {

// Posted to the watcher's window when the delay after the last change is over.
constexpr UINT kQuietMessage = WM_APP + 2;

constexpr uint32_t kFolderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                   IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr uint32_t kGoneEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT;

}  // namespace

TrainingFolderWatcher::TrainingFolderWatcher(std::vector<std::filesystem::path> folders,
                                             std::filesystem::path inbox,
                                             std::chrono::milliseconds delay,
                                             std::function<void()> onQuiet)
    : folders_(std::move(folders)),
      inbox_(std::move(inbox)),
      delay_(delay),
      onQuiet_(std::move(onQuiet)) {}

TrainingFolderWatcher::~TrainingFolderWatcher() { Stop(); }

bool TrainingFolderWatcher::Start(std::string* error) {
  Stop();
  changed_ = scanning_ = reporting_ = false;
  notifications_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  timer_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (notifications_ < 0 || timer_ < 0) {
    *error = std::string("cannot watch the training folders: ") + std::strerror(errno);
    Stop();
    return false;
  }
  const auto watch = [&](const std::filesystem::path& directory, uint32_t events) {
    const int descriptor = ::inotify_add_watch(notifications_, directory.c_str(), events);
    if (descriptor < 0) {
      *error = "cannot watch " + directory.string() + " for changes: " + std::strerror(errno);
    }
    return descriptor;
  };
  for (std::size_t folder = 0; folder < folders_.size(); ++folder) {
    for (const char* part : {"new", "cur"}) {
      const int descriptor = watch(folders_[folder] / part, kFolderEvents);
      if (descriptor < 0) {
        Stop();
        return false;
      }
      folderOf_[descriptor] = folder;
    }
  }
  for (const char* part : {"new", "cur"}) {
    // A training folder may be the Inbox itself: its watch is a folder's then.
    const int descriptor = watch(inbox_ / part, IN_MOVED_FROM | IN_ONLYDIR);
    if (descriptor < 0) {
      Stop();
      return false;
    }
    if (!folderOf_.contains(descriptor)) inboxWatches_.insert(descriptor);
  }
  window_ = CreateMessageWindow([this](UINT message, WPARAM, LPARAM) -> LRESULT {
    if (message == kQuietMessage) OnQuiet();
    return 0;
  });
  notificationSource_ = AddInputSource(notifications_, [this] { ReadNotifications(); });
  timerSource_ = AddInputSource(timer_, [this] { ReadTimer(); });
  if (window_ == nullptr || notificationSource_ == 0 || timerSource_ == 0) {
    *error = "cannot watch the training folders: the message queue refused the watcher";
    Stop();
    return false;
  }
  return true;
}

void TrainingFolderWatcher::Stop() {
  if (notificationSource_ != 0) RemoveInputSource(std::exchange(notificationSource_, 0));
  if (timerSource_ != 0) RemoveInputSource(std::exchange(timerSource_, 0));
  if (window_ != nullptr) DestroyWindow(std::exchange(window_, nullptr));
  if (notifications_ >= 0) ::close(std::exchange(notifications_, -1));
  if (timer_ >= 0) ::close(std::exchange(timer_, -1));
  folderOf_.clear();
  inboxWatches_.clear();
  scanMoves_.clear();
}

void TrainingFolderWatcher::BeginScan() {
  ReadNotifications();  // what came before the scan is not its own
  scanning_ = true;
}

void TrainingFolderWatcher::EndScan() {
  // The scan's renames are all queued by now: read them while they are known as its own.
  ReadNotifications();
  scanning_ = false;
  scanMoves_.clear();
  if (changed_) ArmTimer();
}

void TrainingFolderWatcher::ReadNotifications() {
  if (notifications_ < 0) return;
  // The two halves of a rename come one after the other; a half renamed away whose other half
  // is not in the same folder under the same unique part is a message that left.
  std::map<uint32_t, std::pair<std::size_t, std::string>> renamedAway;
  bool changed = false;
  alignas(inotify_event) char buffer[16 * 1024];
  for (;;) {
    const ssize_t length = ::read(notifications_, buffer, sizeof buffer);
    if (length <= 0) break;  // drained (EAGAIN), or the descriptor failed
    for (ssize_t offset = 0; offset < length;) {
      inotify_event event;
      std::memcpy(&event, buffer + offset, sizeof event);
      const char* namePointer = buffer + offset + sizeof(inotify_event);
      const std::string_view name(namePointer,
                                  event.len > 0 ? ::strnlen(namePointer, event.len) : 0);
      offset += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
      if ((event.mask & (IN_Q_OVERFLOW | kGoneEvents)) != 0) changed = true;
      if ((event.mask & IN_ISDIR) != 0 || name.empty() || name.front() == '.') continue;
      if (inboxWatches_.contains(event.wd)) {
        if (scanning_ && (event.mask & IN_MOVED_FROM) != 0) scanMoves_.insert(event.cookie);
        continue;
      }
      const auto folder = folderOf_.find(event.wd);
      if (folder == folderOf_.end()) continue;
      const std::string uniquePart(UniquePartOf(name));
      if ((event.mask & IN_MOVED_FROM) != 0) {
        if (scanning_ && folders_[folder->second] == inbox_) scanMoves_.insert(event.cookie);
        renamedAway[event.cookie] = {folder->second, uniquePart};
      } else if ((event.mask & IN_MOVED_TO) != 0) {
        const auto away = renamedAway.find(event.cookie);
        const bool sameMessage = away != renamedAway.end() &&
                                 away->second.first == folder->second &&
                                 away->second.second == uniquePart;
        const bool scanMove = scanMoves_.contains(event.cookie);
        if (away != renamedAway.end()) renamedAway.erase(away);
        if (!sameMessage && !scanMove) changed = true;
      } else if ((event.mask & (IN_CREATE | IN_DELETE)) != 0) {
        changed = true;
      }
    }
  }
  for (const auto& [cookie, away] : renamedAway) {
    if (!scanMoves_.contains(cookie)) changed = true;
  }
  if (changed) {
    changed_ = true;
    ArmTimer();
  }
}

void TrainingFolderWatcher::ArmTimer() {
  // Each change moves the end of the quiet delay.
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(delay_);
  const auto rest = std::chrono::duration_cast<std::chrono::nanoseconds>(delay_ - seconds);
  itimerspec when{};
  when.it_value.tv_sec = static_cast<time_t>(seconds.count());
  when.it_value.tv_nsec = static_cast<long>(std::max<long long>(rest.count(), 1));
  ::timerfd_settime(timer_, 0, &when, nullptr);
}

void TrainingFolderWatcher::ReadTimer() {
  uint64_t expirations = 0;
  if (::read(timer_, &expirations, sizeof expirations) == sizeof expirations && expirations > 0) {
    PostMessage(window_, kQuietMessage, 0, 0);
  }
}

void TrainingFolderWatcher::OnQuiet() {
  // During a scan or a report the change waits: EndScan, or the report's end, arms the timer
  // again for it.
  if (!changed_ || scanning_ || reporting_) return;
  changed_ = false;
  reporting_ = true;
  onQuiet_();
  reporting_ = false;
  if (changed_) ArmTimer();
}

std::optional<std::filesystem::path> MaildirFolderDirectory(const std::filesystem::path& maildir,
                                                            const std::string& inboxPath,
                                                            const std::string& folderPath) {
  if (folderPath == inboxPath) return maildir;
  const std::size_t top = inboxPath.find('/');
  if (top == std::string::npos || folderPath.compare(0, top + 1, inboxPath, 0, top + 1) != 0) {
    return std::nullopt;
  }
  std::string name;
  std::string_view rest = std::string_view(folderPath).substr(top + 1);
  while (true) {
    const std::string_view component = rest.substr(0, rest.find('/'));
    if (component.empty()) return std::nullopt;
    for (const char c : component) {
      if (c < 0x20 || c > 0x7e || c == '.') return std::nullopt;
      name += c == '&' ? std::string_view("&-") : std::string_view(&c, 1);
    }
    if (component.size() == rest.size()) break;
    rest.remove_prefix(component.size() + 1);
    name += '.';
  }
  return maildir / ("." + name);
}
