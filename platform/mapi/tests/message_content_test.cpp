#include "message_content.h"

#include <gtest/gtest.h>

#include <string>

#include "test_maildir.h"

namespace mapi {
namespace {

using mapi_test::WriteFile;
namespace fs = std::filesystem;

constexpr std::size_t kSixteenMiB = std::size_t{16} << 20;

// One message file in the Inbox of a Maildir of its own, read with `sizeLimit`.
class RawContentTest : public ::testing::Test {
 protected:
  std::optional<std::string> RawOf(const std::string& content, std::size_t sizeLimit) {
    for (const char* part : {"cur", "new", "tmp"}) fs::create_directories(dir_.path() / part);
    WriteFile(dir_.File("new/1.M1P1.host"), content);
    MessageContent message(dir_.path().string(), dir_.path().string(),
                           MessageFile{MessageDirectory::kNew, "1.M1P1.host"}, sizeLimit);
    return message.Raw();
  }

  TempDir dir_;
};

// The window reads every message it shows whole: a buffer of the limit for each one cost a
// 16 MiB allocation and zero fill per message.
TEST_F(RawContentTest, SmallMessageTakesABufferOfItsOwnSize) {
  const std::string content = "Subject: small\n\nbody\n";
  const std::optional<std::string> raw = RawOf(content, kSixteenMiB);
  ASSERT_TRUE(raw);
  EXPECT_EQ(*raw, content);
  EXPECT_LT(raw->capacity(), std::size_t{4096});
}

TEST_F(RawContentTest, AtTheLimitWholeAndOverItOneByteMore) {
  constexpr std::size_t kLimit = 100;
  struct Case {
    std::size_t size;
    std::size_t expected;
  };
  for (const Case& c : {Case{0, 0}, Case{kLimit - 1, kLimit - 1}, Case{kLimit, kLimit},
                        Case{kLimit + 1, kLimit + 1}, Case{kLimit * 50, kLimit + 1}}) {
    std::string content;
    for (std::size_t i = 0; i < c.size; ++i) content += static_cast<char>('a' + i % 26);
    const std::optional<std::string> raw = RawOf(content, kLimit);
    ASSERT_TRUE(raw) << c.size;
    EXPECT_EQ(*raw, content.substr(0, c.expected)) << c.size;
  }
}

TEST_F(RawContentTest, VanishedFileReadsAsAbsent) {
  for (const char* part : {"cur", "new", "tmp"}) fs::create_directories(dir_.path() / part);
  MessageContent message(dir_.path().string(), dir_.path().string(),
                         MessageFile{MessageDirectory::kNew, "gone"}, kSixteenMiB);
  EXPECT_FALSE(message.Raw());
}

// The texts of a message come from one reading of its file: one replaced by another (a mail
// program rewrote it) between the header block and the body gives the body that belongs to
// the headers, and after Forget the new file's texts.
TEST(MessageContentTest, HeadersAndBodyComeFromOneReadingOfTheFile) {
  TempDir dir;
  for (const char* part : {"cur", "new", "tmp"}) fs::create_directories(dir.path() / part);
  const std::string name = "new/1.M1P1.host";
  WriteFile(dir.File(name), "Subject: first\n\nthe first body\n");
  MessageContent message(dir.path().string(), dir.path().string(),
                         MessageFile{MessageDirectory::kNew, "1.M1P1.host"}, kSixteenMiB);
  EXPECT_EQ(message.Headers().text, "Subject: first\n");
  WriteFile(dir.File("tmp/replacement"), "Subject: second, and longer\n\nthe second body\n");
  fs::rename(dir.File("tmp/replacement"), dir.File(name));
  EXPECT_EQ(message.Body().text, "the first body\n");
  message.Forget();
  EXPECT_EQ(message.Headers().text, "Subject: second, and longer\n");
  EXPECT_EQ(message.Body().text, "the second body\n");
}

}  // namespace
}  // namespace mapi
