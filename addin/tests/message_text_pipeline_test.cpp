#include "message_text_pipeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

MessageText Read(std::string text) {
  return MessageText{MessageReading::kRead, std::move(text), ""};
}

// Waits until `done` holds, for at most two seconds.
template <typename Condition>
bool Eventually(Condition done) {
  for (int i = 0; i < 400 && !done(); ++i) std::this_thread::sleep_for(5ms);
  return done();
}

// The text of the message with entry identifier "<n>" is "text <n>"; some take long to read.
MessageText SlowText(const std::string& entryId) {
  const int n = std::stoi(entryId);
  std::this_thread::sleep_for(std::chrono::milliseconds(n % 3 == 0 ? 15 : n % 5));
  return Read("text " + entryId);
}

// The texts come out in the order the messages went in, however long each one takes to read
// and however the reads on several threads overtake each other, batch after batch, as a scan
// that reads a table batch by batch takes them.
TEST(MessageTextPipeline, HandsTextsOutInTheOrderAddedUnderASlowReader) {
  for (std::size_t readers : {std::size_t{0}, std::size_t{1}, std::size_t{3}}) {
    MessageTextPipeline texts(SlowText, readers, 4, 1 << 20);
    int next = 0;
    for (int batch : {7, 1, 0, 12}) {
      for (int i = 0; i < batch; ++i) texts.Add(std::to_string(next + i));
      for (int i = 0; i < batch; ++i) {
        if (i % 4 == 1) std::this_thread::sleep_for(10ms);  // a slow scorer now and then
        EXPECT_EQ(texts.Take().text, "text " + std::to_string(next + i)) << readers << " readers";
      }
      next += batch;
    }
  }
}

// Reading runs ahead of the caller by at most so many texts, or so many bytes waiting (which a
// single reader knows before it starts the next read).
TEST(MessageTextPipeline, ReadsAheadNoFurtherThanItsBounds) {
  struct Case {
    std::size_t readers;
    std::size_t ahead;
    std::size_t aheadBytes;
    std::size_t textSize;
    int readsBeforeATake;  // reads started while nothing is taken
  };
  for (const Case& c : {Case{1, 3, 1 << 20, 10, 3}, Case{3, 3, 1 << 20, 10, 3},
                        Case{1, 10, 100, 60, 2}, Case{1, 10, 100, 500, 1}}) {
    std::atomic<int> started = 0;
    MessageTextPipeline texts(
        [&](const std::string&) {
          ++started;
          return Read(std::string(c.textSize, 'x'));
        },
        c.readers, c.ahead, c.aheadBytes);
    for (int i = 0; i < 20; ++i) texts.Add(std::to_string(i));
    ASSERT_TRUE(Eventually([&] { return started == c.readsBeforeATake; }));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(started, c.readsBeforeATake)
        << "ahead " << c.ahead << ", " << c.aheadBytes << " bytes";
    EXPECT_EQ(texts.Take().text.size(), c.textSize);
    EXPECT_TRUE(Eventually([&] { return started == c.readsBeforeATake + 1; }));
  }
}

// Every reader thread reads at once where there is room, also when room opens again only
// after the caller has taken everything that filled it.
TEST(MessageTextPipeline, KeepsEveryReaderBusy) {
  std::mutex mutex;
  std::condition_variable arrival;
  int arrived = 0;
  int lonely = 0;  // reads that waited in vain for the other two of their group of three
  MessageTextPipeline texts(
      [&](const std::string&) {
        std::unique_lock lock(mutex);
        const int together = (arrived / 3 + 1) * 3;
        ++arrived;
        arrival.notify_all();
        if (!arrival.wait_for(lock, 2s, [&] { return arrived >= together; })) ++lonely;
        return Read(std::string(10, 'x'));
      },
      3, 10, 1);  // three texts of ten bytes are over the byte bound: three more wait for room
  for (int i = 0; i < 6; ++i) texts.Add(std::to_string(i));
  for (int i = 0; i < 6; ++i) EXPECT_EQ(texts.Take().text, std::string(10, 'x'));
  EXPECT_EQ(lonely, 0);
}

// A message that is gone, cannot be read, or whose reading throws, takes its place in the
// order, with its reason, and holds nothing up: the ones after it still come, in order.
TEST(MessageTextPipeline, AMessageThatFailsToReadKeepsItsPlaceAndItsReason) {
  for (std::size_t readers : {std::size_t{0}, std::size_t{1}, std::size_t{3}}) {
    MessageTextPipeline texts(
        [](const std::string& entryId) -> MessageText {
          if (entryId == "gone") return MessageText{MessageReading::kGone, "", ""};
          if (entryId == "locked") {
            return MessageText{MessageReading::kUnreadable, "", "Permission denied"};
          }
          if (entryId == "huge") throw std::bad_alloc();
          return Read("text " + entryId);
        },
        readers, 1, 1 << 20);
    for (const char* id : {"1", "gone", "2", "huge", "3", "locked", "gone", "4"}) texts.Add(id);
    EXPECT_EQ(texts.Take().text, "text 1");
    EXPECT_EQ(texts.Take().reading, MessageReading::kGone);
    EXPECT_EQ(texts.Take().text, "text 2");
    EXPECT_THROW(texts.Take(), std::bad_alloc);
    EXPECT_EQ(texts.Take().text, "text 3");
    const MessageText locked = texts.Take();
    EXPECT_EQ(locked.reading, MessageReading::kUnreadable);
    EXPECT_EQ(locked.failure, "Permission denied");
    EXPECT_EQ(texts.Take().reading, MessageReading::kGone);
    EXPECT_EQ(texts.Take().text, "text 4");
  }
}

// Ending a scan early does not wait for the messages added but not read yet.
TEST(MessageTextPipeline, StopsWithoutReadingWhatIsLeft) {
  std::atomic<int> read = 0;
  {
    MessageTextPipeline texts(
        [&](const std::string& entryId) {
          ++read;
          std::this_thread::sleep_for(5ms);
          return Read(entryId);
        },
        2, 2, 1 << 20);
    for (int i = 0; i < 100; ++i) texts.Add(std::to_string(i));
    EXPECT_EQ(texts.Take().text, "0");
  }
  EXPECT_LE(read, 4);
}

}  // namespace
