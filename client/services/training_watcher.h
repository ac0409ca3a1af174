// What tells `watch` that the training folders changed: TrainingFolderWatcher on a Maildir
// (inotify), TrainingFolderPoller on an IMAP account (STATUS now and then).
#ifndef CLIENT_COMMANDS_TRAINING_WATCHER_H
#define CLIENT_COMMANDS_TRAINING_WATCHER_H

class TrainingWatcher {
 public:
  virtual ~TrainingWatcher() = default;
  // Around a scan: what the scan moves from the Inbox into the spam folder is no change, and
  // no report runs in between.
  virtual void BeginScan() = 0;
  virtual void EndScan() = 0;
};

#endif  // CLIENT_COMMANDS_TRAINING_WATCHER_H
