#include "training_folder_poller.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/message_queue.h"

namespace {

// Posted to the poller's window from the timers' input sources, so that readings and reports
// run from DispatchMessage.
constexpr UINT kReadingMessage = WM_APP + 3;
constexpr UINT kQuietMessage = WM_APP + 4;

timespec TimeSpecOf(std::chrono::milliseconds duration) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
  const auto rest = std::chrono::duration_cast<std::chrono::nanoseconds>(duration - seconds);
  timespec when{};
  when.tv_sec = static_cast<time_t>(seconds.count());
  when.tv_nsec = static_cast<long>(rest.count());
  if (when.tv_sec == 0 && when.tv_nsec == 0) when.tv_nsec = 1;  // zero would disarm it
  return when;
}

// Reads a timer's expirations; true when it expired.
bool Expired(int timer) {
  uint64_t expirations = 0;
  return ::read(timer, &expirations, sizeof expirations) == sizeof expirations && expirations > 0;
}

}  // namespace

bool ChangedBeyondScanMoves(const FolderCount& before, const FolderCount& after,
                            ScanMoveDirection direction, long moves) {
  const long arrived = direction == ScanMoveDirection::kInto ? moves : 0;
  const long left = direction == ScanMoveDirection::kOutOf ? moves : 0;
  return after.messages - before.messages != arrived - left ||
         after.nextUid.value_or(0) - before.nextUid.value_or(0) != arrived;
}

TrainingFolderPoller::TrainingFolderPoller(std::vector<std::string> folders,
                                           std::string spamFolder, std::string inbox,
                                           std::chrono::milliseconds interval,
                                           std::chrono::milliseconds delay, FolderReader read,
                                           std::function<long()> movesSoFar,
                                           std::function<void()> onQuiet)
    : folders_(std::move(folders)),
      spamFolder_(std::move(spamFolder)),
      inbox_(std::move(inbox)),
      interval_(interval),
      delay_(delay),
      read_(std::move(read)),
      movesSoFar_(std::move(movesSoFar)),
      onQuiet_(std::move(onQuiet)) {}

TrainingFolderPoller::~TrainingFolderPoller() { Stop(); }

bool TrainingFolderPoller::Start(std::string* error) {
  Stop();
  changed_ = scanning_ = reporting_ = readingDue_ = false;
  readings_.clear();
  movesAtReading_ = movesSoFar_();
  for (const std::string& folder : folders_) {
    if (std::optional<FolderCount> count = read_(folder)) readings_[folder] = *count;
  }
  if (readings_.empty()) {
    *error = "cannot read the training folders";
    return false;
  }
  readingTimer_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  quietTimer_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (readingTimer_ < 0 || quietTimer_ < 0) {
    *error = std::string("cannot watch the training folders: ") + std::strerror(errno);
    Stop();
    return false;
  }
  window_ = CreateMessageWindow([this](UINT message, WPARAM, LPARAM) -> LRESULT {
    if (message == kReadingMessage) OnReadingDue();
    if (message == kQuietMessage) OnQuiet();
    return 0;
  });
  readingSource_ = AddInputSource(readingTimer_, [this] {
    if (Expired(readingTimer_)) PostMessage(window_, kReadingMessage, 0, 0);
  });
  quietSource_ = AddInputSource(quietTimer_, [this] {
    if (Expired(quietTimer_)) PostMessage(window_, kQuietMessage, 0, 0);
  });
  if (window_ == nullptr || readingSource_ == 0 || quietSource_ == 0) {
    *error = "cannot watch the training folders: the message queue refused the watcher";
    Stop();
    return false;
  }
  itimerspec every{};
  every.it_value = every.it_interval = TimeSpecOf(interval_);
  ::timerfd_settime(readingTimer_, 0, &every, nullptr);
  return true;
}

void TrainingFolderPoller::Stop() {
  if (readingSource_ != 0) RemoveInputSource(std::exchange(readingSource_, 0));
  if (quietSource_ != 0) RemoveInputSource(std::exchange(quietSource_, 0));
  if (window_ != nullptr) DestroyWindow(std::exchange(window_, nullptr));
  if (readingTimer_ >= 0) ::close(std::exchange(readingTimer_, -1));
  if (quietTimer_ >= 0) ::close(std::exchange(quietTimer_, -1));
}

void TrainingFolderPoller::BeginScan() { scanning_ = true; }

void TrainingFolderPoller::EndScan() {
  scanning_ = false;
  if (readingDue_) OnReadingDue();
  if (changed_) ArmQuietTimer();  // a report that came during the scan waited for its end
}

void TrainingFolderPoller::OnReadingDue() {
  if (scanning_ || reporting_) {
    readingDue_ = true;
    return;
  }
  readingDue_ = false;
  Read();
}

void TrainingFolderPoller::Read() {
  const long moves = movesSoFar_();
  const long scanMoves = moves - movesAtReading_;
  movesAtReading_ = moves;
  bool changed = false;
  for (auto& [folder, reading] : readings_) {
    const std::optional<FolderCount> now = read_(folder);
    if (!now) continue;  // a passing failure is no change: the next reading tells
    const ScanMoveDirection direction = folder == spamFolder_ ? ScanMoveDirection::kInto
                                        : folder == inbox_    ? ScanMoveDirection::kOutOf
                                                              : ScanMoveDirection::kNone;
    if (ChangedBeyondScanMoves(reading, *now, direction, scanMoves)) changed = true;
    reading = *now;
  }
  if (!changed) return;
  changed_ = true;
  ArmQuietTimer();
}

void TrainingFolderPoller::ArmQuietTimer() {
  // Each change moves the end of the quiet delay.
  itimerspec once{};
  once.it_value = TimeSpecOf(delay_);
  ::timerfd_settime(quietTimer_, 0, &once, nullptr);
}

void TrainingFolderPoller::OnQuiet() {
  // During a scan or a report the change waits: EndScan, or the report's end, arms the timer
  // again for it.
  if (!changed_ || scanning_ || reporting_) return;
  changed_ = false;
  reporting_ = true;
  onQuiet_();
  reporting_ = false;
  if (readingDue_) OnReadingDue();
}
