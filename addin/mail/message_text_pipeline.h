// MessageTextPipeline: the text of messages read ahead on a thread of its own.
#ifndef ADDIN_MESSAGE_TEXT_PIPELINE_H
#define ADDIN_MESSAGE_TEXT_PIPELINE_H

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

// Reads the text of the messages it is given, in the order given, on a thread of its own, while
// the caller works on the texts already read; Take hands them out in that same order, so the
// caller sees exactly what reading one message after the other would show it. Reading runs
// ahead by at most `ahead` texts, and starts no new one while the texts waiting hold
// `aheadBytes` or more, so memory does not grow with the number of messages. The reader is
// called on the pipeline's thread only, one message at a time; what it throws is thrown again
// by the Take for that message.
class MessageTextPipeline {
 public:
  // The text of the message named `entryId`; nothing when the message cannot be opened.
  using Reader = std::function<std::optional<std::string>(const std::string& entryId)>;

  MessageTextPipeline(Reader reader, std::size_t ahead, std::size_t aheadBytes);
  // Waits for the read in hand, if any; messages added and not read yet are not read.
  ~MessageTextPipeline();
  MessageTextPipeline(const MessageTextPipeline&) = delete;
  MessageTextPipeline& operator=(const MessageTextPipeline&) = delete;

  // Queues the message `entryId` for reading.
  void Add(std::string entryId);

  // The text of the earliest message added and not taken yet, waiting for it to be read;
  // nothing when it could not be opened. Only for a message that was added.
  std::optional<std::string> Take();

 private:
  struct Result {
    std::optional<std::string> text;
    std::exception_ptr error;
  };

  void Run();
  bool RoomAhead() const;  // mutex_ held

  const Reader reader_;
  const std::size_t ahead_;
  const std::size_t aheadBytes_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> waiting_;  // added, not read yet
  std::deque<Result> ready_;         // read, not taken yet
  std::size_t readyBytes_ = 0;
  bool stopping_ = false;
  std::thread thread_;  // last: it starts once everything above is made
};

#endif  // ADDIN_MESSAGE_TEXT_PIPELINE_H
