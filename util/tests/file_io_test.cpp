/*
 * Checks descriptor ownership and the file helpers against real files, links and devices. Tests
 * that need files work in their own temporary directory, and failures are compared with exact
 * errno values, not just with non-zero. The read and link tests run tables of cases, whose names
 * are printed when an expectation fails.
 */
#include "util/file_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "testing/temp_dir.h"
#include "util/file_descriptor.h"

namespace util {
namespace {

namespace fs = std::filesystem;

// F_GETFD changes nothing and fails on a number that is not open, which makes it a plain probe.
bool IsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST(FileDescriptor, ClosesOnEveryWayOutUnlessReleased) {
  int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  { FileDescriptor held(fd); }
  EXPECT_FALSE(IsOpen(fd));

  // Ownership passes from first to second here, so only second may close the number.
  fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  FileDescriptor first(fd);
  FileDescriptor second(std::move(first));
  EXPECT_FALSE(first);
  EXPECT_TRUE(IsOpen(fd));
  EXPECT_EQ(second.Close(), 0);
  EXPECT_FALSE(IsOpen(fd));
  EXPECT_EQ(second.Close(), 0);  // holds nothing any more: no second close of a reused number

  fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  {
    FileDescriptor given(fd);
    // Release gives the number up, so the end of the block leaves it open and the test has to
    // close it itself.
    EXPECT_EQ(given.Release(), fd);
  }
  EXPECT_TRUE(IsOpen(fd));
  ::close(fd);
}

TEST(WriteAll, WritesEveryByteOrNamesTheFailure) {
  TempDir dir;
  FileDescriptor file;
  ASSERT_EQ(OpenFile(dir.File("out"), O_WRONLY | O_CREAT, Links::kRefuse, &file), 0);
  // One MiB, far more than a single small buffer, with the size on disk checked afterwards.
  const std::string big(1 << 20, 'x');
  EXPECT_EQ(WriteAll(file.Get(), big), 0);
  EXPECT_EQ(fs::file_size(dir.File("out")), big.size());
  // An empty view skips the loop, so no write call is made.
  EXPECT_EQ(WriteAll(file.Get(), ""), 0);

  FileDescriptor full;
  // On Linux, writes to /dev/full fail with ENOSPC, which gives a full disk without filling one.
  ASSERT_EQ(OpenFile("/dev/full", O_WRONLY, Links::kFollow, &full), 0);
  EXPECT_EQ(WriteAll(full.Get(), "anything"), ENOSPC);
  FileDescriptor readOnly;
  ASSERT_EQ(OpenFile("/dev/null", O_RDONLY, Links::kFollow, &readOnly), 0);
  EXPECT_EQ(WriteAll(readOnly.Get(), "anything"), EBADF);
}

TEST(ReadWholeFile, ReadsBytesFollowsOrRefusesLinksAndNamesFailures) {
  TempDir dir;
  // The explicit length 5 keeps the zero byte and the b after it; without it the string would stop
  // at three characters.
  const std::string bytes("a\r\n\0b", 5);
  WriteTextFile(dir.File("data"), bytes);
  // The link text is relative, so it resolves inside the temporary directory, not the working
  // directory.
  fs::create_symlink("data", dir.File("link"));
  fs::create_symlink("absent", dir.File("dangling"));
  struct Case {
    const char* name;
    std::string path;
    Links links;
    int error;
  } const cases[] = {
      {"a file", dir.File("data"), Links::kRefuse, 0},
      {"a link, followed", dir.File("link"), Links::kFollow, 0},
      {"a link, refused", dir.File("link"), Links::kRefuse, ELOOP},
      {"a link that leads nowhere", dir.File("dangling"), Links::kFollow, ENOENT},
      {"nothing", dir.File("absent"), Links::kFollow, ENOENT},
      {"a directory", dir.path().string(), Links::kFollow, EISDIR},
  };
  for (const Case& c : cases) {
    // Stale text shows that content is replaced on success and emptied on failure, even when the
    // open itself fails.
    std::string content = "left over";
    EXPECT_EQ(ReadWholeFile(c.path, c.links, &content), c.error) << c.name;
    EXPECT_EQ(content, c.error == 0 ? bytes : "") << c.name;
  }
}

TEST(ResolveLinks, FindsTheFileAShellWouldWrite) {
  TempDir dir;
  const fs::path top = dir.path();
  fs::create_directories(top / "elsewhere");
  WriteTextFile(top / "elsewhere" / "real", "x");
  struct Case {
    const char* name;
    std::function<void()> make;  // makes top/"name"
    fs::path expected;           // empty: ELOOP
  } const cases[] = {
      {"a file", [&] { WriteTextFile(top / "a file", "x"); }, top / "a file"},
      {"nothing yet", [] {}, top / "nothing yet"},
      {"a chain, relative from each link's directory",
       [&] {
         // The top link leads to elsewhere/middle, whose text "real" counts from elsewhere.
         // Resolving it from top would give top/real, which does not exist, and the wrong path
         // would come back without an error.
         fs::create_symlink("real", top / "elsewhere" / "middle");
         fs::create_symlink("elsewhere/middle",
                            top / "a chain, relative from each link's directory");
       },
       top / "elsewhere" / "real"},
      {"a link to no file yet",
       [&] { fs::create_symlink(top / "new", top / "a link to no file yet"); }, top / "new"},
      {"a loop", [&] { fs::create_symlink("a loop", top / "a loop"); }, {}},
  };
  for (const Case& c : cases) {
    // Each case builds its file or link just before use, and all share one directory, so the names
    // must differ.
    c.make();
    std::string target;
    const int error = ResolveLinks((top / c.name).string(), &target);
    if (c.expected.empty()) {
      EXPECT_EQ(error, ELOOP) << c.name;
    } else {
      EXPECT_EQ(error, 0) << c.name;
      EXPECT_EQ(fs::path(target).lexically_normal(), c.expected) << c.name;
    }
  }
}

TEST(DirectoryOf, NamesTheDirectoryOfAPath) {
  EXPECT_EQ(DirectoryOf("/a/b/c"), "/a/b");
  // The only slash is the root itself, so it has to stay; cutting before it would leave an empty
  // name.
  EXPECT_EQ(DirectoryOf("/c"), "/");
  EXPECT_EQ(DirectoryOf("c"), ".");
  EXPECT_EQ(DirectoryOf("b/c"), "b");
}

TEST(SyncDirectory, SyncsADirectoryAndNamesWhatIsNone) {
  TempDir dir;
  WriteTextFile(dir.File("file"), "x");
  EXPECT_EQ(SyncDirectory(dir.path().string()), 0);
  // O_DIRECTORY makes the open fail on a regular file, before any sync is tried.
  EXPECT_EQ(SyncDirectory(dir.File("file")), ENOTDIR);
  EXPECT_EQ(SyncDirectory(dir.File("absent")), ENOENT);
}

}  // namespace
}  // namespace util
