// TrainingFolderWatcher: tells when the folders a training is made of (the spam folder and the
// nonspam folders of a Maildir) have changed and then stayed quiet for a while, so that the
// training can be made again from what the user filed.
//
// It watches each folder's new/ and cur/ with inotify. A message that arrives (created or
// renamed in), leaves (renamed away or deleted) counts as a change; a rename within the
// folder's new/ and cur/ that keeps the message's unique part (a flag set, a message taken
// into cur/) does not. Neither do the moves of a scan bracketed by BeginScan and EndScan: the
// messages it moves from the Inbox into the spam folder are already where the filter thinks
// they belong. The report comes `delay` after the last change, from the thread's message
// queue (as InboxWatcher's); a change during the report's own callback (the training run,
// which pumps messages) leads to one more report after the delay, never to one inside it.
#ifndef CLIENT_COMMANDS_TRAINING_FOLDER_WATCHER_H
#define CLIENT_COMMANDS_TRAINING_FOLDER_WATCHER_H

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "inotify_watch.h"
#include "platform/types.h"
#include "platform/window.h"
#include "queued_timer.h"
#include "training_watcher.h"

class TrainingFolderWatcher final : public TrainingWatcher {
 public:
  // `folders`: the directories of the training folders; `inbox`: the Inbox's, where a scan's
  // moves come from. `onQuiet` runs once the folders changed and were quiet for `delay`.
  TrainingFolderWatcher(std::vector<std::filesystem::path> folders, std::filesystem::path inbox,
                        std::chrono::milliseconds delay, std::function<void()> onQuiet);
  ~TrainingFolderWatcher() override;
  TrainingFolderWatcher(const TrainingFolderWatcher&) = delete;
  TrainingFolderWatcher& operator=(const TrainingFolderWatcher&) = delete;

  // Starts watching on the calling thread. False, with `*error` a sentence, when it cannot (a
  // folder without new/ or cur/ among them).
  bool Start(std::string* error);
  void Stop();

  // Around a scan: what moves from the Inbox into a training folder in between is no change,
  // and no report runs in between.
  void BeginScan() override;
  void EndScan() override;

 private:
  using Clock = std::chrono::steady_clock;

  void ReadNotifications();
  void ArmTimer();
  void OnQuiet();

  const std::vector<std::filesystem::path> folders_;
  const std::filesystem::path inbox_;
  const std::chrono::milliseconds delay_;
  const std::function<void()> onQuiet_;
  InotifyWatch notifications_;
  QueuedTimer timer_;
  HWND window_ = nullptr;
  // The watch descriptors of the folders' new/ and cur/, with their folder's index; and those of
  // the Inbox's, watched only for a scan's renames away.
  std::map<int, std::size_t> folderOf_;
  std::set<int> inboxWatches_;
  bool changed_ = false;    // a change not yet reported
  bool scanning_ = false;   // between BeginScan and EndScan
  bool reporting_ = false;  // inside onQuiet_
  // The rename cookies of the messages the scan in progress moved away from the Inbox.
  std::set<uint32_t> scanMoves_;
};

// The directory of the folder `folderPath` ("Mailbox/Lists/dev", as the settings name folders)
// in the Maildir++ mailbox `maildir`, whose Inbox has the path `inboxPath`: the Maildir itself
// for the Inbox, else "<maildir>/.Lists.dev". Nothing for a path outside the top folder, or
// with a name of characters that a Maildir++ name would encode (anything but printable ASCII,
// and '.').
std::optional<std::filesystem::path> MaildirFolderDirectory(const std::filesystem::path& maildir,
                                                            const std::string& inboxPath,
                                                            const std::string& folderPath);

#endif  // CLIENT_COMMANDS_TRAINING_FOLDER_WATCHER_H
