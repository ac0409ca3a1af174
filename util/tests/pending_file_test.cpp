/*
 * Follows pending files through commit, abandonment and failure in a temporary directory. Besides
 * the content of the target, several tests count the directory entries, which exposes a temporary
 * file left behind. Others check that links are neither written through nor followed, and that the
 * mode set before a commit survives it.
 */
#include "util/pending_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "testing/temp_dir.h"

namespace util {
namespace {

namespace fs = std::filesystem;

// The iterator leaves out the dot entries, so an empty directory counts 0; links and temporary
// files count as one each.
std::size_t EntriesIn(const fs::path& directory) {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator(directory), fs::directory_iterator()));
}

TEST(PendingFile, CommitPutsTheNewFileInPlaceAndLeavesNothingElse) {
  TempDir dir;
  const std::string target = dir.File("target");
  WriteTextFile(target, "old");
  PendingFile pending;
  ASSERT_EQ(PendingFile::Create(dir.File("target.new"), &pending), 0);
  ASSERT_EQ(pending.Write("new"), 0);
  struct stat written;
  ASSERT_EQ(pending.Commit(target, &written), 0);
  EXPECT_EQ(ReadTextFile(target), "new");
  EXPECT_EQ(EntriesIn(dir.path()), 1u);
  struct stat now;
  ASSERT_EQ(::stat(target.c_str(), &now), 0);
  // A rename keeps the inode, so the status taken from the descriptor before it must match what
  // the target name shows now. The size is 3 for "new".
  EXPECT_EQ(written.st_ino, now.st_ino);
  EXPECT_EQ(written.st_size, 3);
}

TEST(PendingFile, AFileNeverCommittedIsRemovedAndTheOldOneKept) {
  TempDir dir;
  const std::string target = dir.File("target");
  WriteTextFile(target, "precious");
  {
    PendingFile pending;
    // The prefix puts the temporary file beside the target, where the entry count below would
    // notice it.
    ASSERT_EQ(PendingFile::CreateUnique(target + ".", &pending), 0);
    EXPECT_TRUE(pending.path().starts_with(target + "."));
    ASSERT_EQ(pending.Write("half"), 0);
    // Destroyed before pending, as the later local, so moved unlinks the file and pending then
    // finds an empty path.
    PendingFile moved(std::move(pending));  // the move hands the removal on, once
  }
  EXPECT_EQ(ReadTextFile(target), "precious");
  EXPECT_EQ(EntriesIn(dir.path()), 1u);
}

TEST(PendingFile, AFailedCommitRemovesTheNewFileAndNamesTheCause) {
  TempDir dir;
  PendingFile pending;
  ASSERT_EQ(PendingFile::Create(dir.File("new"), &pending), 0);
  // The directory "absent" does not exist, so the sync and close succeed and the rename is the
  // step that fails. Commit then discards, which leaves 0 entries.
  EXPECT_EQ(pending.Commit(dir.File("absent/target")), ENOENT);
  EXPECT_EQ(EntriesIn(dir.path()), 0u);
}

TEST(PendingFile, CreateTouchesNoExistingNameNotEvenALinkToNothing) {
  TempDir dir;
  // A dangling link is the telling case: an open with O_CREAT but without O_EXCL or O_NOFOLLOW
  // would create would-be-made through it.
  fs::create_symlink(dir.File("would-be-made"), dir.File("link"));
  WriteTextFile(dir.File("file"), "kept");
  PendingFile pending;
  EXPECT_EQ(PendingFile::Create(dir.File("link"), &pending), EEXIST);
  EXPECT_EQ(PendingFile::Create(dir.File("file"), &pending), EEXIST);
  EXPECT_FALSE(fs::exists(dir.File("would-be-made")));
  EXPECT_EQ(ReadTextFile(dir.File("file")), "kept");
}

TEST(PendingFile, CommitReplacesALinkRatherThanWritingThroughIt) {
  TempDir dir;
  WriteTextFile(dir.File("real"), "old");
  fs::create_symlink("real", dir.File("link"));
  PendingFile pending;
  ASSERT_EQ(PendingFile::Create(dir.File("link.new"), &pending), 0);
  ASSERT_EQ(pending.Write("new"), 0);
  // Rename replaces the link itself, so real keeps "old". A caller that wants the linked file
  // replaced has to resolve the link first.
  ASSERT_EQ(pending.Commit(dir.File("link")), 0);
  EXPECT_FALSE(fs::is_symlink(dir.File("link")));
  EXPECT_EQ(ReadTextFile(dir.File("link")), "new");
  EXPECT_EQ(ReadTextFile(dir.File("real")), "old");
}

TEST(PendingFile, SetModeGivesExactlyTheBitsWhateverTheUmask) {
  TempDir dir;
  // A mask of 077 strips all group and other bits at creation, so the 0644 seen at the end can
  // only come from SetMode. The mask belongs to the whole process and is restored before the first
  // assertion, which could otherwise return early and leave it set for later tests.
  const mode_t savedMask = ::umask(077);
  PendingFile pending;
  const int created = PendingFile::Create(dir.File("new"), &pending);
  ::umask(savedMask);
  ASSERT_EQ(created, 0);
  ASSERT_EQ(pending.SetMode(0644), 0);
  ASSERT_EQ(pending.Commit(dir.File("target")), 0);
  EXPECT_EQ(fs::status(dir.File("target")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
}

}  // namespace
}  // namespace util
