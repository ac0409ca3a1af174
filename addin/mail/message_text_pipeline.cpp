#include "message_text_pipeline.h"

#include <utility>

MessageTextPipeline::MessageTextPipeline(Reader reader, std::size_t ahead,
                                         std::size_t aheadBytes)
    : reader_(std::move(reader)),
      ahead_(ahead > 0 ? ahead : 1),
      aheadBytes_(aheadBytes),
      thread_([this] { Run(); }) {}

MessageTextPipeline::~MessageTextPipeline() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void MessageTextPipeline::Add(std::string entryId) {
  {
    std::lock_guard lock(mutex_);
    waiting_.push_back(std::move(entryId));
  }
  changed_.notify_all();
}

std::optional<std::string> MessageTextPipeline::Take() {
  Result result;
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !ready_.empty(); });
    result = std::move(ready_.front());
    ready_.pop_front();
    if (result.text) readyBytes_ -= result.text->size();
  }
  changed_.notify_all();
  if (result.error) std::rethrow_exception(result.error);
  return std::move(result.text);
}

bool MessageTextPipeline::RoomAhead() const {
  return ready_.empty() || (ready_.size() < ahead_ && readyBytes_ < aheadBytes_);
}

void MessageTextPipeline::Run() {
  std::unique_lock lock(mutex_);
  while (true) {
    changed_.wait(lock, [this] { return stopping_ || (!waiting_.empty() && RoomAhead()); });
    if (stopping_) return;
    const std::string entryId = std::move(waiting_.front());
    waiting_.pop_front();
    lock.unlock();
    Result result;
    try {
      result.text = reader_(entryId);
    } catch (...) {
      result.error = std::current_exception();
    }
    lock.lock();
    if (result.text) readyBytes_ += result.text->size();
    ready_.push_back(std::move(result));
    changed_.notify_all();
  }
}
