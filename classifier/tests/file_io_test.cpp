#include "file_io.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "test_directory.h"

namespace quastor {
namespace {

namespace fs = std::filesystem;

std::size_t EntriesIn(const fs::path& directory) {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator(directory), fs::directory_iterator()));
}

TEST(ReplaceFileAtomically, WritesNewAndReplacesOldLeavingNothingElse) {
  TestDirectory dir;
  const std::string path = dir.File("training.dat");
  ASSERT_TRUE(ReplaceFileAtomically(path, "first\r\n"));
  EXPECT_EQ(ReadFile(path), "first\r\n");
  ASSERT_TRUE(ReplaceFileAtomically(path, "second"));
  EXPECT_EQ(ReadFile(path), "second");
  EXPECT_EQ(EntriesIn(dir.path()), 1u);
}

TEST(ReplaceFileAtomically, KeepsPermissionsAndFollowsLinks) {
  TestDirectory dir;
  const std::string target = dir.File("real.dat");
  const std::string link = dir.File("link.dat");
  WriteFile(target, "old");
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  fs::create_symlink(target, link);

  ASSERT_TRUE(ReplaceFileAtomically(link, "new"));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadFile(target), "new");
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(ReplaceFileAtomically, MissingDirectoryFails) {
  TestDirectory dir;
  EXPECT_FALSE(ReplaceFileAtomically(dir.File("absent/training.dat"), "data"));
  EXPECT_EQ(EntriesIn(dir.path()), 0u);
}

TEST(ReplaceFileAtomically, ReadOnlyDirectoryLeavesOldFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  TestDirectory dir;
  const std::string path = dir.File("training.dat");
  WriteFile(path, "precious");
  fs::permissions(dir.path(), fs::perms::owner_write, fs::perm_options::remove);
  EXPECT_FALSE(ReplaceFileAtomically(path, "replacement"));
  EXPECT_EQ(ReadFile(path), "precious");
}

TEST(ReplaceFileAtomically, WriteFailingPartWayLeavesOldFile) {
  // A file size limit stands in for a full disk: the write stops after 16 bytes.
  TestDirectory dir;
  const std::string path = dir.File("training.dat");
  WriteFile(path, "precious");
  struct rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit small = saved;
  small.rlim_cur = 16;
  void (*savedHandler)(int) = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool replaced = ReplaceFileAtomically(path, std::string(4096, 'x'));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, savedHandler);

  EXPECT_FALSE(replaced);
  EXPECT_EQ(ReadFile(path), "precious");
  EXPECT_EQ(EntriesIn(dir.path()), 1u);
}

TEST(ReadWholeFile, ReadsBytesAndRefusesWhatIsNoFile) {
  TestDirectory dir;
  const std::string path = dir.File("data");
  WriteFile(path, std::string("a\r\n\0b", 5));
  EXPECT_EQ(ReadWholeFile(path), std::string("a\r\n\0b", 5));
  EXPECT_FALSE(ReadWholeFile(dir.File("absent")).has_value());
  EXPECT_FALSE(ReadWholeFile(dir.path().string()).has_value());
}

}  // namespace
}  // namespace quastor
