// TrainingFolderPoller: tells when the training folders of a store that can only be asked (an
// IMAP account, which the watch cannot see change as it sees a Maildir) have changed and then
// stayed quiet for a while.
//
// Every `interval` it reads each folder's message count and next UID (on IMAP one STATUS per
// folder). A folder changed when either differs from its last reading by more than the scans'
// own moves since then explain: each message a scan moved adds one message and one UID to the
// spam folder, and takes one message from the Inbox when that is a training folder.
// `movesSoFar` counts the scans' moves (the add-in reports each one). A folder that cannot be
// read keeps its last reading. `onQuiet` runs once `delay` has passed since the last reading
// that saw a change. No reading is made during a scan or during `onQuiet` (the training run,
// which pumps messages, uses the store): the reading due then is made when it ends, so that a
// change during a run leads to one more run after the delay, never to one inside it. The
// callbacks run from DispatchMessage on the thread that called Start, as InboxWatcher's do.
#ifndef CLIENT_COMMANDS_TRAINING_FOLDER_POLLER_H
#define CLIENT_COMMANDS_TRAINING_FOLDER_POLLER_H

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "folder_counts.h"
#include "platform/types.h"
#include "platform/window.h"
#include "queued_timer.h"
#include "training_watcher.h"

// How a scan's moves change a folder: none, or `moves` messages into it (the spam folder), or
// out of it (the Inbox).
enum class ScanMoveDirection { kNone, kInto, kOutOf };

// Whether a folder went from `before` to `after` by more than `moves` scan moves in
// `direction` explain.
bool ChangedBeyondScanMoves(const FolderCount& before, const FolderCount& after,
                            ScanMoveDirection direction, long moves);

class TrainingFolderPoller final : public TrainingWatcher {
 public:
  using FolderReader = std::function<std::optional<FolderCount>(const std::string& path)>;

  // `folders`: the paths of the training folders; `spamFolder` and `inbox` among them or not.
  TrainingFolderPoller(std::vector<std::string> folders, std::string spamFolder, std::string inbox,
                       std::chrono::milliseconds interval, std::chrono::milliseconds delay,
                       FolderReader read, std::function<long()> movesSoFar,
                       std::function<void()> onQuiet);
  ~TrainingFolderPoller() override;
  TrainingFolderPoller(const TrainingFolderPoller&) = delete;
  TrainingFolderPoller& operator=(const TrainingFolderPoller&) = delete;

  // Takes the first readings and starts the timers on the calling thread. False, with
  // `*error` a sentence, when no folder can be read or the message queue refuses the timers.
  bool Start(std::string* error);
  void Stop();

  void BeginScan() override;
  void EndScan() override;

 private:
  void Read();
  void ArmQuietTimer();
  void OnReadingDue();
  void OnQuiet();

  const std::vector<std::string> folders_;
  const std::string spamFolder_;
  const std::string inbox_;
  const std::chrono::milliseconds interval_;
  const std::chrono::milliseconds delay_;
  const FolderReader read_;
  const std::function<long()> movesSoFar_;
  const std::function<void()> onQuiet_;
  std::map<std::string, FolderCount> readings_;
  long movesAtReading_ = 0;
  QueuedTimer readingTimer_;
  QueuedTimer quietTimer_;
  HWND window_ = nullptr;
  bool changed_ = false;     // a change not yet reported
  bool scanning_ = false;    // between BeginScan and EndScan
  bool reporting_ = false;   // inside onQuiet_
  bool readingDue_ = false;  // a reading waits for the scan or the report to end
};

#endif  // CLIENT_COMMANDS_TRAINING_FOLDER_POLLER_H
