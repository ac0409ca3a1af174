/*
 * Ties an inotify descriptor to the thread's message queue. Open creates the descriptor that Add,
 * Listen and Read work on, so it comes first; Read then empties the kernel's queue batch by batch,
 * and Close undoes both the input source and the descriptor.
 */
#include "inotify_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>
#include <utility>

#include "platform/message_queue.h"

InotifyWatch::~InotifyWatch() { Close(); }

bool InotifyWatch::Open() {
  Close();
  descriptor_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  return descriptor_ >= 0;
}

int InotifyWatch::Add(const std::filesystem::path& directory, uint32_t events) {
  return ::inotify_add_watch(descriptor_, directory.c_str(), events);
}

bool InotifyWatch::Listen(std::function<void()> onReadable) {
  if (source_ != 0) RemoveInputSource(std::exchange(source_, 0));
  source_ = AddInputSource(descriptor_, std::move(onReadable));
  return source_ != 0;
}

void InotifyWatch::Read(const std::function<void(const InotifyEvent&)>& onEvent) {
  if (descriptor_ < 0) return;
  alignas(inotify_event) char buffer[16 * 1024];
  for (;;) {
    const ssize_t length = ::read(descriptor_, buffer, sizeof buffer);
    if (length <= 0) break;  // drained (EAGAIN), or the descriptor failed
    for (ssize_t offset = 0; offset < length;) {
      inotify_event event;
      std::memcpy(&event, buffer + offset, sizeof event);
      const char* namePointer = buffer + offset + sizeof(inotify_event);
      // The length counts the NUL padding after the name: with len 16, offset moves on by 32, and
      // strnlen below trims "a.txt" to its 5 letters.
      offset += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
      onEvent({.watch = event.wd,
               .mask = event.mask,
               .cookie = event.cookie,
               .name = std::string_view(namePointer,
                                        event.len > 0 ? ::strnlen(namePointer, event.len) : 0)});
    }
  }
}

void InotifyWatch::Close() {
  // The source goes before the descriptor, so that the queue does not keep polling a number that
  // is closed or reused.
  if (source_ != 0) RemoveInputSource(std::exchange(source_, 0));
  if (descriptor_ >= 0) ::close(std::exchange(descriptor_, -1));
}
