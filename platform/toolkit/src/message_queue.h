// One thread's message queue: posted messages, the quit request, input sources, and the
// self-pipe that wakes a waiting GetMessage.
#ifndef PLATFORM_TOOLKIT_MESSAGE_QUEUE_H
#define PLATFORM_TOOLKIT_MESSAGE_QUEUE_H

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/message_queue.h"

namespace toolkit {

// The event loop of a desktop toolkit, made one with the message queue: while a thread's queue
// has one, looking at the queue first runs the loop's waiting events (so that the desktop's
// input becomes posted messages), and waiting for the queue waits in the loop, which watches
// the queue's descriptors beside its own.
class ForeignEventLoop {
 public:
  virtual ~ForeignEventLoop() = default;
  // Runs the events that are waiting, without waiting for more.
  virtual void ProcessPending() = 0;
  // Waits until one of `descriptors` is readable (or at its end, or failed) or an event of the
  // loop's own arrives, and runs the events that came.
  virtual void WaitFor(const std::vector<int>& descriptors) = 0;
};

// Makes `loop` (null: none) the event loop of the calling thread's queue. The loop must stay
// alive until it is replaced.
PLATFORM_API void SetThreadEventLoop(ForeignEventLoop* loop);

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
  // and runs what became ready: source callbacks, and signal requests (signals.h). With an
  // event loop, runs its waiting events first, and waits in it.
  void CollectInput(bool wait);

  void SetEventLoop(ForeignEventLoop* loop) { loop_ = loop; }

  DWORD AddSource(int fd, std::function<void()> onReadable);
  bool RemoveSource(DWORD id);

  // The write end of the self-pipe: a byte written to it wakes the queue's thread when it
  // waits. A look without waiting polls the pipe only after Wake or a signal request
  // (SignalRequestsPending), so that looking for a quit between two messages costs nothing.
  int WakeDescriptor() const { return wakeWrite_; }

 private:
  struct Source {
    DWORD id;
    int fd;
    std::shared_ptr<std::function<void()>> onReadable;
  };

  void Wake();
  void DrainWakePipe();
  // Polls once (waiting when `wait`) and runs what is ready; false when nothing was.
  bool PollAndRun(bool wait);

  std::mutex mutex_;
  std::deque<MSG> posted_;
  std::optional<int> quitCode_;

  // Touched by the owning thread only.
  std::vector<Source> sources_;
  DWORD lastSourceId_ = 0;
  ForeignEventLoop* loop_ = nullptr;

  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  std::atomic<bool> woken_{false};  // set by Wake before its byte is written
};

}  // namespace toolkit

#endif  // PLATFORM_TOOLKIT_MESSAGE_QUEUE_H
