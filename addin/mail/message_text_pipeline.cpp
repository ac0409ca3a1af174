/*
 * Moves entry identifiers from waiting_ to started_ on reader threads, which read outside the lock
 * and put each result back in its own slot. Take removes results from the front of started_ alone,
 * so reads may finish out of order without changing what the caller sees. One mutex guards both
 * queues and their counts while readers run.
 */
#include "message_text_pipeline.h"

#include <new>
#include <system_error>
#include <utility>

MessageTextPipeline::MessageTextPipeline(Reader reader, std::size_t readers, std::size_t ahead,
                                         std::size_t aheadBytes)
    : reader_(std::move(reader)), ahead_(ahead > 0 ? ahead : 1), aheadBytes_(aheadBytes) {
  for (std::size_t i = 0; i < readers; ++i) {
    try {
      threads_.emplace_back([this] { Run(); });
    } catch (const std::system_error&) {  // no memory for its stack, say
      break;  // fewer threads read as surely, only slower; with none, Take reads
    } catch (const std::bad_alloc&) {  // not even for the error's text
      break;
    }
  }
}

MessageTextPipeline::~MessageTextPipeline() { Stop(); }

void MessageTextPipeline::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  startable_.notify_all();
  // A reader tests stopping_ between reads only, so this waits out a read in hand.
  for (std::thread& thread : threads_) thread.join();
}

void MessageTextPipeline::Add(std::string entryId) {
  {
    std::lock_guard lock(mutex_);
    waiting_.push_back(std::move(entryId));
  }
  startable_.notify_one();
}

MessageText MessageTextPipeline::Take() {
  if (threads_.empty()) {
    // Without threads nothing else touches waiting_, so no lock is taken.
    const std::string entryId = std::move(waiting_.front());
    waiting_.pop_front();
    return reader_(entryId);
  }
  Result result;
  bool startable = false;
  {
    std::unique_lock lock(mutex_);
    frontDone_.wait(lock, [this] { return !started_.empty() && started_.front().done; });
    result = std::move(started_.front());
    started_.pop_front();
    ++taken_;
    readyBytes_ -= result.text.text.size();
    startable = Startable();
  }
  if (startable) startable_.notify_one();
  if (result.error) std::rethrow_exception(result.error);
  return std::move(result.text);
}

bool MessageTextPipeline::Startable() const {
  // The empty case lets one read start even with aheadBytes_ 0, where the byte test alone would
  // fail and Take would wait forever.
  return !waiting_.empty() &&
         (started_.empty() || (started_.size() < ahead_ && readyBytes_ < aheadBytes_));
}

void MessageTextPipeline::Run() {
  std::unique_lock lock(mutex_);
  while (true) {
    startable_.wait(lock, [this] { return stopping_ || Startable(); });
    if (stopping_) return;
    const std::string entryId = std::move(waiting_.front());
    waiting_.pop_front();
    started_.emplace_back();
    // With taken_ 5 and three entries in started_, this one is number 7; after two Takes taken_ is
    // 7 and its slot is index 0.
    const std::size_t number = taken_ + started_.size() - 1;  // survives Takes meanwhile
    // Each wake-up starts one read; the reader woken passes it on while more can start.
    const bool startable = Startable();
    lock.unlock();
    if (startable) startable_.notify_one();
    Result result;
    try {
      result.text = reader_(entryId);
    } catch (...) {
      result.error = std::current_exception();
    }
    result.done = true;
    lock.lock();
    readyBytes_ += result.text.text.size();
    // The slot is still there, since Take removes only a front that is done.
    started_[number - taken_] = std::move(result);
    if (number == taken_) frontDone_.notify_one();  // Take waits for the earliest only
  }
}
