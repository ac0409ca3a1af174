/*
 * Gives each thread a queue and a single wait that ends for a message, a quit, a signal or
 * readable input. Post and PostQuit store under the mutex and then write to a self-pipe, which the
 * owning thread polls beside its sources in CollectInput. Find takes messages out without waiting,
 * so a caller that wants to wait alternates the two. The sources and the foreign loop have no lock
 * and belong to the owning thread.
 */
#include "message_queue.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "signals.h"

namespace toolkit {

MessageQueue::MessageQueue() {
  int ends[2];
  // Non-blocking at both ends: a full pipe cannot hold up a poster, and DrainWakePipe can read
  // until nothing is left.
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) std::abort();
  wakeRead_ = ends[0];
  wakeWrite_ = ends[1];
}

MessageQueue::~MessageQueue() {
  ::close(wakeRead_);
  ::close(wakeWrite_);
}

std::shared_ptr<MessageQueue> MessageQueue::OfThisThread() {
  // Windows hold the queue by shared pointer too, so it can outlive its thread.
  thread_local const auto queue = std::make_shared<MessageQueue>();
  return queue;
}

void MessageQueue::Post(const MSG& message) {
  {
    const std::lock_guard lock(mutex_);
    posted_.push_back(message);
  }
  Wake();
}

void MessageQueue::PostQuit(int exitCode) {
  {
    const std::lock_guard lock(mutex_);
    quitCode_ = exitCode;
  }
  Wake();
}

bool MessageQueue::Find(const Filter& accepts, bool remove, MSG* message) {
  const std::lock_guard lock(mutex_);
  // Messages ahead of the match keep their places.
  const auto found = std::find_if(posted_.begin(), posted_.end(), accepts);
  if (found != posted_.end()) {
    *message = *found;
    if (remove) posted_.erase(found);
    return true;
  }
  // Tried last, so posted messages that pass the filter come out before the quit. A second
  // PostQuit replaces the code of one still pending.
  if (quitCode_) {
    const MSG quit{nullptr, WM_QUIT, static_cast<WPARAM>(*quitCode_), 0};
    if (accepts(quit)) {
      *message = quit;
      if (remove) quitCode_.reset();
      return true;
    }
  }
  return false;
}

void MessageQueue::Wake() {
  woken_.store(true);
  const char byte = 'W';
  // A full pipe wakes the reader just as well.
  [[maybe_unused]] const ssize_t ignored = ::write(wakeWrite_, &byte, 1);
}

void MessageQueue::DrainWakePipe() {
  char buffer[256];
  for (;;) {
    const ssize_t count = ::read(wakeRead_, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return;
  }
}

void MessageQueue::CollectInput(bool wait) {
  if (loop_ == nullptr) {
    PollAndRun(wait);
    return;
  }
  loop_->ProcessPending();
  // If the events just run posted a message, its byte is in the pipe, so this poll succeeds and
  // the wait is skipped.
  if (PollAndRun(/*wait=*/false) || !wait) return;
  std::vector<int> descriptors{wakeRead_};
  for (const Source& source : sources_) descriptors.push_back(source.fd);
  loop_->WaitFor(descriptors);
  // WaitFor does not run the queue's callbacks; this poll does.
  PollAndRun(/*wait=*/false);
}

bool MessageQueue::PollAndRun(bool wait) {
  // Cleared before the poll, so that a Wake from now on is seen by this poll or the next.
  const bool woken = woken_.exchange(false);
  if (!wait && !woken && sources_.empty() && !SignalRequestsPending()) return false;
  // The sources may change while their callbacks run: poll a copy, and run a callback only
  // while its source is still registered.
  const std::vector<Source> sources = sources_;
  std::vector<pollfd> descriptors;
  descriptors.push_back({wakeRead_, POLLIN, 0});
  for (const Source& source : sources) descriptors.push_back({source.fd, POLLIN, 0});

  if (::poll(descriptors.data(), descriptors.size(), wait ? -1 : 0) <= 0) return false;

  if (descriptors[0].revents != 0) {
    DrainWakePipe();
    HandleSignalRequests(wakeWrite_);
  }
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const short events = descriptors[i + 1].revents;
    if (events == 0) continue;
    const DWORD id = sources[i].id;
    // Compared by id, since an earlier callback may have closed the descriptor and registered a
    // new source under the same number.
    const bool registered = std::any_of(sources_.begin(), sources_.end(),
                                        [id](const Source& source) { return source.id == id; });
    if (!registered) continue;
    // A closed descriptor would be reported at every poll and keep a wait from ever sleeping.
    if ((events & POLLNVAL) != 0) {
      RemoveSource(id);
    } else {
      (*sources[i].onReadable)();
    }
  }
  return true;
}

DWORD MessageQueue::AddSource(int fd, std::function<void()> onReadable) {
  if (fd < 0 || !onReadable) return 0;
  const DWORD id = ++lastSourceId_;
  // Shared, so a callback that removes its own source stays alive in PollAndRun's copy until it
  // returns.
  sources_.push_back({id, fd, std::make_shared<std::function<void()>>(std::move(onReadable))});
  return id;
}

bool MessageQueue::RemoveSource(DWORD id) {
  return std::erase_if(sources_, [id](const Source& source) { return source.id == id; }) > 0;
}

void SetThreadEventLoop(ForeignEventLoop* loop) {
  MessageQueue::OfThisThread()->SetEventLoop(loop);
}

}  // namespace toolkit
