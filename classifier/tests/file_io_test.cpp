/*
 * Exercises ReplaceFileAtomically against real files, with ReadTextFile and WriteTextFile setting
 * up and reading back the contents. Each test works in a temporary directory of its own, and
 * several end by counting its entries, so that a leftover temporary file shows up as well as wrong
 * contents. Some tests change state of the whole process, namely the umask, a resource limit and a
 * signal handler. They hold the result in a variable and put that state back before the assertions
 * on it.
 */
#include "file_io.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "testing/temp_dir.h"

namespace quastor {
namespace {

namespace fs = std::filesystem;

// Counts the direct entries of the directory, whatever their names or types; the iterator itself
// leaves out the dot and dot-dot entries. A hidden or oddly named leftover is therefore counted
// too.
std::size_t EntriesIn(const fs::path& directory) {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator(directory), fs::directory_iterator()));
}

TEST(ReplaceFileAtomically, WritesNewAndReplacesOldLeavingNothingElse) {
  TempDir dir;
  const std::string path = dir.File("training.dat");
  ASSERT_TRUE(ReplaceFileAtomically(path, "first\r\n"));
  EXPECT_EQ(ReadTextFile(path), "first\r\n");
  ASSERT_TRUE(ReplaceFileAtomically(path, "second"));
  EXPECT_EQ(ReadTextFile(path), "second");
  // One entry means that neither the first save nor the replacing one left a temporary file beside
  // the target.
  EXPECT_EQ(EntriesIn(dir.path()), 1u);
}

TEST(ReplaceFileAtomically, KeepsPermissionsAndFollowsLinks) {
  TempDir dir;
  const std::string target = dir.File("real.dat");
  const std::string link = dir.File("link.dat");
  WriteTextFile(target, "old");
  // 0640 differs from the owner-only mode a new file gets, so the check at the end can tell kept
  // permissions from fresh ones.
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  fs::create_symlink(target, link);

  ASSERT_TRUE(ReplaceFileAtomically(link, "new"));
  // A rename over the link's own path would turn it into a regular file and leave the target old;
  // both are checked.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadTextFile(target), "new");
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(ReplaceFileAtomically, NewFileIsTheOwnersAloneWhateverTheUmask) {
  TempDir dir;
  const std::string path = dir.File("training.dat");
  // With a mask of 0 nothing is filtered out, so the final mode is exactly what the function asked
  // for. The umask belongs to the whole process, and ASSERT_TRUE returns early on failure, so the
  // mask is restored before it.
  const mode_t savedMask = ::umask(0);
  const bool replaced = ReplaceFileAtomically(path, "private words");
  ::umask(savedMask);
  ASSERT_TRUE(replaced);
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

// The id of a process that has ended and been reaped.
pid_t DeadProcessId() {
  // The child leaves through _exit, which runs no exit handlers and flushes no buffers copied from
  // the test process. Waiting for it matters too: until it is reaped, a zombie still holds its id
  // and would pass for a live process.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

TEST(ReplaceFileAtomically, RemovesTemporaryFilesOfDeadProcessesOnly) {
  TempDir dir;
  const std::string path = dir.File("training.dat");
  const std::string dead = std::to_string(DeadProcessId());
  const std::string alive = std::to_string(::getpid());
  // Two different trailing numbers show that the sweep covers each leftover of a dead process, not
  // just the first.
  const std::string stale[] = {"training.dat.tmp-" + dead + "-0",
                               "training.dat.tmp-" + dead + "-17"};
  // Each of these names misses one condition for removal: a dead process, this very target, or the
  // exact form of target name, process id without leading zero, and number.
  const std::string kept[] = {
      "training.dat.tmp-" + alive + "-999",   // this process may be saving in another thread
      "training.dat.tmp-1-0",                 // init is alive
      "other.dat.tmp-" + dead + "-0",         // another target's
      "training.dat.tmp-" + dead + "-0.bak",  // not the exact pattern
      "training.dat.tmp-" + dead + "-",
      "training.dat.tmp-0" + dead + "-0",
      "training.dat.tmp-" + dead,
      "xtraining.dat.tmp-" + dead + "-0",
  };
  for (const std::string& name : stale) WriteTextFile(dir.File(name), "left by a killed save");
  for (const std::string& name : kept) WriteTextFile(dir.File(name), "not ours to remove");

  ASSERT_TRUE(ReplaceFileAtomically(path, "new"));
  for (const std::string& name : stale) EXPECT_FALSE(fs::exists(dir.File(name))) << name;
  for (const std::string& name : kept) EXPECT_TRUE(fs::exists(dir.File(name))) << name;
  EXPECT_EQ(ReadTextFile(path), "new");
}

TEST(ReplaceFileAtomically, MissingDirectoryFails) {
  TempDir dir;
  // The missing parent is not created on the way either, hence the zero entries.
  EXPECT_FALSE(ReplaceFileAtomically(dir.File("absent/training.dat"), "data"));
  EXPECT_EQ(EntriesIn(dir.path()), 0u);
}

TEST(ReplaceFileAtomically, ReadOnlyDirectoryLeavesOldFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  TempDir dir;
  const std::string path = dir.File("training.dat");
  WriteTextFile(path, "precious");
  // Without write permission on the directory no entry can be created or renamed in it, yet the
  // file itself stays writable. Falling back to writing in place would succeed here and lose the
  // old contents.
  fs::permissions(dir.path(), fs::perms::owner_write, fs::perm_options::remove);
  EXPECT_FALSE(ReplaceFileAtomically(path, "replacement"));
  EXPECT_EQ(ReadTextFile(path), "precious");
}

TEST(ReplaceFileAtomically, WriteFailingPartWayLeavesOldFile) {
  // A file size limit stands in for a full disk: the write stops after 16 bytes.
  TempDir dir;
  const std::string path = dir.File("training.dat");
  WriteTextFile(path, "precious");
  struct rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit small = saved;
  // Only the soft limit is lowered; the hard one stays, so the process may raise it again without
  // privileges. The old contents are 8 bytes and were written before the limit applied.
  small.rlim_cur = 16;
  // The default action of SIGXFSZ ends the process. Ignored, it lets the write past the limit fail
  // with an error the function can report.
  void (*savedHandler)(int) = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool replaced = ReplaceFileAtomically(path, std::string(4096, 'x'));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, savedHandler);

  EXPECT_FALSE(replaced);
  EXPECT_EQ(ReadTextFile(path), "precious");
  // The partly written temporary file must be gone as well.
  EXPECT_EQ(EntriesIn(dir.path()), 1u);
}

}  // namespace
}  // namespace quastor
