// Qt's event dispatch as the event loop of the toolkit's message queue.
#ifndef PLATFORM_TOOLKIT_QT_EVENT_LOOP_H
#define PLATFORM_TOOLKIT_QT_EVENT_LOOP_H

#include <vector>

#include "message_queue.h"

namespace toolkit::qt {

// Looking at the queue runs Qt's waiting events (input, painting, timers), whose handlers turn
// the user's actions into posted messages; waiting for the queue waits in Qt's dispatcher,
// which watches the queue's self-pipe and input sources beside the display's connection. So
// one thread serves both, with no polling interval: a post from another thread, a signal or a
// readable source wakes Qt's wait through its descriptor.
class QtEventLoop final : public ForeignEventLoop {
 public:
  void ProcessPending() override;
  void WaitFor(const std::vector<int>& descriptors) override;
};

}  // namespace toolkit::qt

#endif  // PLATFORM_TOOLKIT_QT_EVENT_LOOP_H
