// MessageTextPipeline: the text of messages read ahead on a thread of its own.
#ifndef ADDIN_MESSAGE_TEXT_PIPELINE_H
#define ADDIN_MESSAGE_TEXT_PIPELINE_H

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "message_text.h"

// Reads the text of the messages it is given, starting them in the order given, on `readers`
// threads of its own, while the caller works on the texts already read; Take hands them out in
// that same order, however the reads overlap, so the caller sees exactly what reading one
// message after the other would show it. Reading runs ahead by at most `ahead` texts (those
// being read included), and starts no new one while the texts read and not taken hold
// `aheadBytes` or more, so memory does not grow with the number of messages. The reader is
// called on the pipeline's threads, for as many messages at once as there are threads;
// what it throws is thrown again by the Take for that message. Threads that cannot be
// started (no memory for their stacks, say) are done without; with no threads, asked for or
// started, each Take reads its message itself, on the caller's thread.
class MessageTextPipeline {
 public:
  // The text of the message named `entryId`, or why there is none.
  using Reader = std::function<MessageText(const std::string& entryId)>;

  // Messages are read on two threads by default, so that with a core to spare for each the
  // reading (three quarters of the work) keeps up with the caller's. Sixteen messages ahead
  // let the readers run on through small messages instead of waiting for every Take (with
  // four, each Take cost a thread switch); the bytes bound keeps large ones in check.
  explicit MessageTextPipeline(Reader reader, std::size_t readers = 2, std::size_t ahead = 16,
                               std::size_t aheadBytes = 4 << 20);
  // Waits for the reads in hand, if any; messages added and not read yet are not read.
  ~MessageTextPipeline();
  MessageTextPipeline(const MessageTextPipeline&) = delete;
  MessageTextPipeline& operator=(const MessageTextPipeline&) = delete;

  // Queues the message `entryId` for reading.
  void Add(std::string entryId);

  // What reading the earliest message added and not taken yet came to, waiting for it to be
  // read. Only for a message that was added.
  MessageText Take();

 private:
  struct Result {
    bool done = false;  // read; the fields below hold what came of it
    MessageText text;
    std::exception_ptr error;
  };

  void Run();
  bool Startable() const;  // a read can start: one is waiting and there is room; mutex_ held
  void Stop();

  const Reader reader_;
  const std::size_t ahead_;
  const std::size_t aheadBytes_;
  std::mutex mutex_;
  std::condition_variable startable_;  // for the readers: Startable() may have become true
  std::condition_variable frontDone_;  // for Take: the earliest result may be done
  std::deque<std::string> waiting_;    // added, not started yet
  std::deque<Result> started_;         // started and not taken yet, in the order added
  std::size_t taken_ = 0;              // results taken so far: the number of started_.front()
  std::size_t readyBytes_ = 0;         // of the texts read and not taken
  bool stopping_ = false;
  std::vector<std::thread> threads_;  // last: they start once everything above is made
};

#endif  // ADDIN_MESSAGE_TEXT_PIPELINE_H
