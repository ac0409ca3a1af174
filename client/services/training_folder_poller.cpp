/*
 * Finds changes in folders by polling, with one repeating timer for the readings and another for
 * the quiet delay after a change. Both timers only post to a window, whose handler calls
 * OnReadingDue or OnQuiet. Read compares each folder with its last reading, allowing for the
 * scans' moves, and arms the quiet timer on a change. A reading or report that falls into a scan
 * or a report is put off, so each BeginScan needs its EndScan.
 */
#include "training_folder_poller.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/message_queue.h"

namespace {

// Posted to the poller's window from the timers' input sources, so that readings and reports
// run from DispatchMessage.
constexpr UINT kReadingMessage = WM_APP + 3;
constexpr UINT kQuietMessage = WM_APP + 4;

}  // namespace

bool ChangedBeyondScanMoves(const FolderCount& before, const FolderCount& after,
                            ScanMoveDirection direction, long moves) {
  const long arrived = direction == ScanMoveDirection::kInto ? moves : 0;
  const long left = direction == ScanMoveDirection::kOutOf ? moves : 0;
  // Three moves into a folder explain 10 messages becoming 13 and next UID 50 becoming 53; three
  // moves out explain 10 becoming 7 with the UID unchanged. The UID shows what the count hides,
  // such as one message added and another deleted.
  return after.messages - before.messages != arrived - left ||
         after.nextUid.value_or(0) - before.nextUid.value_or(0) != arrived;
}

TrainingFolderPoller::TrainingFolderPoller(std::vector<std::string> folders, std::string spamFolder,
                                           std::string inbox, std::chrono::milliseconds interval,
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
  // Moves made before Start are already in the first readings, so counting begins here.
  movesAtReading_ = movesSoFar_();
  for (const std::string& folder : folders_) {
    // Read goes through readings_, not folders_, so a folder that cannot be read here is not
    // polled until the next Start.
    if (std::optional<FolderCount> count = read_(folder)) readings_[folder] = *count;
  }
  if (readings_.empty()) {
    *error = "cannot read the training folders";
    return false;
  }
  // The error text is made before Stop, whose calls could change errno.
  if (!readingTimer_.Open() || !quietTimer_.Open()) {
    *error = std::string("cannot watch the training folders: ") + std::strerror(errno);
    Stop();
    return false;
  }
  window_ = CreateMessageWindow([this](UINT message, WPARAM, LPARAM) -> LRESULT {
    if (message == kReadingMessage) OnReadingDue();
    if (message == kQuietMessage) OnQuiet();
    return 0;
  });
  // The callbacks post to window_, so the window is made before the timers are listened to.
  const bool listening = readingTimer_.Listen([this] {
    PostMessage(window_, kReadingMessage, 0, 0);
  }) && quietTimer_.Listen([this] { PostMessage(window_, kQuietMessage, 0, 0); });
  if (window_ == nullptr || !listening) {
    *error = "cannot watch the training folders: the message queue refused the watcher";
    Stop();
    return false;
  }
  readingTimer_.ArmEvery(interval_);
  return true;
}

void TrainingFolderPoller::Stop() {
  // The timers close first, so that neither posts to a window already destroyed.
  readingTimer_.Close();
  quietTimer_.Close();
  if (window_ != nullptr) DestroyWindow(std::exchange(window_, nullptr));
}

void TrainingFolderPoller::BeginScan() { scanning_ = true; }

void TrainingFolderPoller::EndScan() {
  scanning_ = false;
  // scanning_ must be false by now, or OnReadingDue would only put the reading off again.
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
    // The new count becomes the base even after a change, so that the same change is not found
    // again at the next reading.
    reading = *now;
  }
  if (!changed) return;
  changed_ = true;
  ArmQuietTimer();
}

void TrainingFolderPoller::ArmQuietTimer() {
  // Each change moves the end of the quiet delay.
  quietTimer_.Arm(delay_);
}

void TrainingFolderPoller::OnQuiet() {
  // During a scan or a report the change waits: EndScan, or the report's end, arms the timer
  // again for it.
  if (!changed_ || scanning_ || reporting_) return;
  // Cleared before the call, so that the reading made up for below can set it again and lead to
  // another report.
  changed_ = false;
  reporting_ = true;
  onQuiet_();
  reporting_ = false;
  if (readingDue_) OnReadingDue();
}
