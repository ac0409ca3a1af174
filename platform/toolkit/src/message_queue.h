// One thread's message queue: posted messages, the quit request, input sources, and the
// self-pipe that wakes a waiting GetMessage.
#ifndef PLATFORM_TOOLKIT_MESSAGE_QUEUE_H
#define PLATFORM_TOOLKIT_MESSAGE_QUEUE_H

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/message_queue.h"

namespace toolkit {

class MessageQueue {
 public:
  using Filter = std::function<bool(const MSG&)>;

  MessageQueue();
  ~MessageQueue();
  MessageQueue(const MessageQueue&) = delete;
  MessageQueue& operator=(const MessageQueue&) = delete;

  // The calling thread's queue, made on first use.
  static std::shared_ptr<MessageQueue> OfThisThread();

  // Safe from any thread; wakes the owner if it waits.
  void Post(const MSG& message);
  void PostQuit(int exitCode);

  // The first posted message that passes `accepts`, else the quit request if it passes;
  // taken out of the queue when `remove`.
  bool Find(const Filter& accepts, bool remove, MSG* message);

  // Polls the input sources and the self-pipe once, waiting for one of them when `wait`,
  // and runs what became ready: source callbacks, and signal requests (signals.h).
  void CollectInput(bool wait);

  DWORD AddSource(int fd, std::function<void()> onReadable);
  bool RemoveSource(DWORD id);

  // The write end of the self-pipe: any byte written to it wakes the queue's thread.
  int WakeDescriptor() const { return wakeWrite_; }

 private:
  struct Source {
    DWORD id;
    int fd;
    std::shared_ptr<std::function<void()>> onReadable;
  };

  void Wake();
  void DrainWakePipe();

  std::mutex mutex_;
  std::deque<MSG> posted_;
  std::optional<int> quitCode_;

  // Touched by the owning thread only.
  std::vector<Source> sources_;
  DWORD lastSourceId_ = 0;

  int wakeRead_ = -1;
  int wakeWrite_ = -1;
};

}  // namespace toolkit

#endif  // PLATFORM_TOOLKIT_MESSAGE_QUEUE_H
