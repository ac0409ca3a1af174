#include "message_bytes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "test_maildir.h"

namespace mapi {
namespace {

std::string Letters(std::size_t size) {
  std::string text;
  for (std::size_t i = 0; i < size; ++i) text += static_cast<char>('a' + i % 26);
  return text;
}

// The buffer is sized from a stat that may be out of date by the time of the read: the file
// grew or shrank since, or another file took its name. What is read is the file as it is.
TEST(ReadMessageBytes, ReadsTheFileAsItIsWhateverItsSizeWasSaidToBe) {
  struct Case {
    std::size_t size;
    std::size_t sizeHint;
    std::size_t most;
  };
  for (const Case& c :
       {Case{0, 0, 100}, Case{10, 10, 100}, Case{10, 0, 100}, Case{5000, 7, 100000},
        Case{5000, 4999, 100000}, Case{10, 5000, 100}, Case{99, 99, 100}, Case{100, 100, 100},
        Case{5000, 7, 100}, Case{5000, 10000000, 100}, Case{0, 5000, 100}}) {
    TempDir dir;
    const std::string content = Letters(c.size);
    mapi_test::WriteFile(dir.File("message"), content);
    const int fd = ::open(dir.File("message").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ::lseek(fd, 3, SEEK_SET);  // read from the start whatever the offset
    std::string bytes = "left over";
    EXPECT_EQ(ReadMessageBytes(fd, c.sizeHint, c.most, &bytes), 0);
    EXPECT_EQ(bytes, content.substr(0, c.most))
        << c.size << " bytes, said to be " << c.sizeHint << ", at most " << c.most;
    ::close(fd);
  }
}

TEST(ReadMessageBytes, AFailedReadGivesItsErrnoAndNoBytes) {
  TempDir dir;
  const int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  std::string bytes = "left over";
  EXPECT_EQ(ReadMessageBytes(fd, 100, &bytes), EISDIR);
  EXPECT_EQ(bytes, "");
  ::close(fd);
}

}  // namespace
}  // namespace mapi
