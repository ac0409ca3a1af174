// InotifyWatch: one inotify instance, read through the calling thread's message queue.
//
// The watchers of Maildir folders (InboxWatcher, TrainingFolderWatcher) share its set-up and
// tear-down: Open the instance, Add the directories, Listen for it to become readable, and in
// the callback Read the events queued so far. Close (or the destructor) removes the input
// source and closes the descriptor; it may be called at any time, again and again. Not
// thread-safe: one thread opens, listens, reads and closes.
#ifndef CLIENT_SERVICES_INOTIFY_WATCH_H
#define CLIENT_SERVICES_INOTIFY_WATCH_H

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

#include "platform/types.h"

// One event as inotify queued it; `name` (empty for an event on the watched directory itself)
// stays valid only during the callback that receives it.
struct InotifyEvent {
  int watch = -1;
  uint32_t mask = 0;
  uint32_t cookie = 0;
  std::string_view name;
};

class InotifyWatch {
 public:
  InotifyWatch() = default;
  ~InotifyWatch();
  InotifyWatch(const InotifyWatch&) = delete;
  InotifyWatch& operator=(const InotifyWatch&) = delete;

  // Opens a non-blocking instance, closing any open one first. False, with errno set, when the
  // system refuses one.
  bool Open();
  // Watches `directory` for `events`: the watch descriptor (the same one for a directory
  // already watched), or -1 with errno set.
  int Add(const std::filesystem::path& directory, uint32_t events);
  // Runs `onReadable` from the calling thread's message queue whenever events are queued.
  // False when the instance is not open or the queue refuses the source.
  bool Listen(std::function<void()> onReadable);
  // Hands every event queued so far to `onEvent`, in order, until none is left (or reading
  // fails). Nothing when the instance is not open.
  void Read(const std::function<void(const InotifyEvent&)>& onEvent);
  bool IsOpen() const { return descriptor_ >= 0; }
  void Close();

 private:
  int descriptor_ = -1;
  DWORD source_ = 0;
};

#endif  // CLIENT_SERVICES_INOTIFY_WATCH_H
