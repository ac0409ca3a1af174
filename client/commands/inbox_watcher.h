// InboxWatcher: tells when mail arrives in a Maildir folder.
//
// It watches the folder's new/ and cur/ with inotify for files created or moved in (a
// delivery agent writes to tmp/ and renames into new/), and reports a burst of arrivals once,
// when `quietPeriod` has passed without another. Everything happens through the calling
// thread's message queue (the toolkit's input sources, a timer descriptor and a message
// window): the callbacks run from DispatchMessage in the thread's message loop, or in any
// pump that dispatches messages, never from inside the queue's own polling.
#ifndef CLIENT_COMMANDS_INBOX_WATCHER_H
#define CLIENT_COMMANDS_INBOX_WATCHER_H

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/types.h"
#include "platform/window.h"

class InboxWatcher {
 public:
  // `onArrival` runs once per burst of arrivals. `onLost` runs once, with a sentence, when the
  // folder's new/ or cur/ goes away; nothing more is reported after that.
  InboxWatcher(std::filesystem::path folder, std::chrono::milliseconds quietPeriod,
               std::function<void()> onArrival, std::function<void(const std::string&)> onLost);
  ~InboxWatcher();
  InboxWatcher(const InboxWatcher&) = delete;
  InboxWatcher& operator=(const InboxWatcher&) = delete;

  // Starts watching on the calling thread. False, with `*error` a sentence, when it cannot.
  bool Start(std::string* error);
  // Stops watching; arrivals not yet reported are dropped.
  void Stop();

 private:
  void ReadNotifications();
  void ReadTimer();
  void ArmTimer();

  const std::filesystem::path folder_;
  const std::chrono::milliseconds quietPeriod_;
  const std::function<void()> onArrival_;
  const std::function<void(const std::string&)> onLost_;
  int notifications_ = -1;
  int timer_ = -1;
  DWORD notificationSource_ = 0;
  DWORD timerSource_ = 0;
  HWND window_ = nullptr;
  bool lost_ = false;
};

#endif  // CLIENT_COMMANDS_INBOX_WATCHER_H
