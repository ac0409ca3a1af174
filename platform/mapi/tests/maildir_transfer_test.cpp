/*
 * Moves and copies messages between real Maildir folders and checks where the file lands, under
 * which name, and what stays behind. TransferMessage is the general entry; the copying route for
 * moves between file systems is also called directly, so that its failures can be staged on one
 * file system. Throughout, no existing message may be overwritten, a failed move must leave the
 * source in place, and the destination's tmp/ must end up empty.
 */
#include "maildir_transfer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "test_maildir.h"

namespace mapi {
namespace {

using mapi_test::ReadFile;
using mapi_test::TestMaildir;
namespace fs = std::filesystem;

using Names = std::vector<std::string>;

class TransferTest : public testing::Test {
 protected:
  TransferTest() : maildir_(dir_.path() / "Maildir") {
    maildir_.MakeFolder("Spam");
    inbox_ = maildir_.FolderPath("").string();
    spam_ = maildir_.FolderPath("Spam").string();
  }

  // Declared before maildir_, whose initializer uses its path; members are initialized in
  // declaration order.
  TempDir dir_;
  TestMaildir maildir_;
  std::string inbox_;
  std::string spam_;
};

TEST_F(TransferTest, MoveKeepsSubdirectoryAndFlags) {
  maildir_.Deliver("", "new", "100.unread", "unread message");
  maildir_.Deliver("", "cur", "200.read:2,RS", "read message");
  MessageFile placed;
  ASSERT_EQ(TransferMessage(inbox_, {MessageDirectory::kNew, "100.unread"}, spam_,
                            TransferMode::kMove, &placed),
            0);
  EXPECT_EQ(placed, (MessageFile{MessageDirectory::kNew, "100.unread"}));
  ASSERT_EQ(TransferMessage(inbox_, {MessageDirectory::kCur, "200.read:2,RS"}, spam_,
                            TransferMode::kMove, nullptr),
            0);

  EXPECT_EQ(maildir_.Files("Spam", "new"), Names{"100.unread"});
  EXPECT_EQ(maildir_.Files("Spam", "cur"), Names{"200.read:2,RS"});
  EXPECT_TRUE(maildir_.Files("", "new").empty());
  EXPECT_TRUE(maildir_.Files("", "cur").empty());
  EXPECT_EQ(ReadFile((maildir_.FolderPath("Spam") / "new" / "100.unread").string()),
            "unread message");
}

TEST_F(TransferTest, MoveNeverOverwritesATakenName) {
  maildir_.Deliver("", "cur", "100.same:2,S", "moving");
  maildir_.Deliver("Spam", "cur", "100.same:2,S", "already there");
  MessageFile placed;
  ASSERT_EQ(TransferMessage(inbox_, {MessageDirectory::kCur, "100.same:2,S"}, spam_,
                            TransferMode::kMove, &placed),
            0);
  // Both folders hold the same full name, so the mover has to pick another unique name while
  // carrying ":2,S" over.
  EXPECT_NE(placed.name, "100.same:2,S");
  EXPECT_TRUE(placed.name.ends_with(":2,S"));  // a new unique name, the same flags
  EXPECT_EQ(ReadFile((maildir_.FolderPath("Spam") / "cur" / "100.same:2,S").string()),
            "already there");
  EXPECT_EQ(ReadFile((maildir_.FolderPath("Spam") / "cur" / placed.name).string()), "moving");
  EXPECT_TRUE(maildir_.Files("", "cur").empty());
}

TEST_F(TransferTest, CopyLeavesTheSourceAndTakesANewName) {
  maildir_.Deliver("", "cur", "100.a:2,S", "content");
  MessageFile placed;
  ASSERT_EQ(TransferMessage(inbox_, {MessageDirectory::kCur, "100.a:2,S"}, spam_,
                            TransferMode::kCopy, &placed),
            0);
  EXPECT_EQ(placed.directory, MessageDirectory::kCur);
  // A copy gets a fresh unique name even though "100.a" is free in Spam, since the original still
  // uses it.
  EXPECT_NE(UniqueNameOf(placed.name), "100.a");
  EXPECT_TRUE(placed.name.ends_with(":2,S"));
  EXPECT_EQ(maildir_.Files("", "cur"), Names{"100.a:2,S"});
  EXPECT_EQ(maildir_.Files("Spam", "cur"), Names{placed.name});
  EXPECT_TRUE(maildir_.Files("Spam", "tmp").empty());
}

TEST_F(TransferTest, MovingAVanishedMessageChangesNothing) {
  EXPECT_EQ(TransferMessage(inbox_, {MessageDirectory::kNew, "404.gone"}, spam_,
                            TransferMode::kMove, nullptr),
            ENOENT);
  // The copying route must report the same error, without leaving an empty or partial file in
  // tmp/.
  EXPECT_EQ(
      MoveMessageAcrossFileSystems(inbox_, {MessageDirectory::kNew, "404.gone"}, spam_, nullptr),
      ENOENT);
  EXPECT_TRUE(maildir_.Files("Spam", "new").empty());
  EXPECT_TRUE(maildir_.Files("Spam", "tmp").empty());
}

TEST_F(TransferTest, MoveIntoItsOwnFolderLeavesItAlone) {
  maildir_.Deliver("", "new", "100.a");
  // Source and target are one path here, so the message's own file must not be treated as a taken
  // name and get a new one.
  ASSERT_EQ(TransferMessage(inbox_, {MessageDirectory::kNew, "100.a"}, inbox_, TransferMode::kMove,
                            nullptr),
            0);
  EXPECT_EQ(maildir_.Files("", "new"), Names{"100.a"});
}

TEST_F(TransferTest, RenameNoReplaceRefusesAnExistingTarget) {
  const std::string from = dir_.File("from");
  const std::string to = dir_.File("to");
  mapi_test::WriteFile(from, "from");
  mapi_test::WriteFile(to, "to");
  // A plain rename would silently replace the target; here both files must keep their content.
  EXPECT_EQ(RenameNoReplace(from.c_str(), to.c_str()), EEXIST);
  EXPECT_EQ(ReadFile(from), "from");
  EXPECT_EQ(ReadFile(to), "to");
  fs::remove(to);
  EXPECT_EQ(RenameNoReplace(from.c_str(), to.c_str()), 0);
  EXPECT_EQ(ReadFile(to), "from");
  EXPECT_FALSE(fs::exists(from));
}

// The fallback for moves between file systems, driven directly.
TEST_F(TransferTest, MoveByCopyKeepsNameAndFlagsAndRemovesTheSource) {
  maildir_.Deliver("", "new", "100.unread", "first");
  maildir_.Deliver("", "cur", "200.read:2,S", "second");
  maildir_.Deliver("Spam", "cur", "200.read:2,S", "taken");
  // A time 50 hours back cannot be mistaken for the time of copying, so the later comparison shows
  // that the modification time was carried over.
  const auto received = fs::file_time_type::clock::now() - std::chrono::hours(50);
  fs::last_write_time(maildir_.path() / "new" / "100.unread", received);
  MessageFile placed;
  ASSERT_EQ(
      MoveMessageAcrossFileSystems(inbox_, {MessageDirectory::kNew, "100.unread"}, spam_, &placed),
      0);
  EXPECT_EQ(placed, (MessageFile{MessageDirectory::kNew, "100.unread"}));
  ASSERT_EQ(MoveMessageAcrossFileSystems(inbox_, {MessageDirectory::kCur, "200.read:2,S"}, spam_,
                                         &placed),
            0);
  EXPECT_NE(placed.name, "200.read:2,S");

  EXPECT_EQ(maildir_.Files("Spam", "new"), Names{"100.unread"});
  EXPECT_EQ(fs::last_write_time(maildir_.FolderPath("Spam") / "new" / "100.unread"), received);
  // The message that was there and the moved one, side by side under different names.
  EXPECT_EQ(maildir_.Files("Spam", "cur").size(), 2u);
  EXPECT_EQ(ReadFile((maildir_.FolderPath("Spam") / "cur" / "200.read:2,S").string()), "taken");
  EXPECT_EQ(ReadFile((maildir_.FolderPath("Spam") / "cur" / placed.name).string()), "second");
  EXPECT_TRUE(maildir_.Files("", "new").empty());
  EXPECT_TRUE(maildir_.Files("", "cur").empty());
  EXPECT_TRUE(maildir_.Files("Spam", "tmp").empty());
}

// Another program renames the message (sets a flag) after the mover has locked it and before
// it claims it: the claim's rename finds the name gone, and the message stays as renamed.
TEST_F(TransferTest, MoveByCopyOfAMessageRenamedAfterTheLockLeavesIt) {
  maildir_.Deliver("", "cur", "100.a:2,", "content");
  const fs::path seen = maildir_.path() / "cur" / "100.a:2,";
  const fs::path renamed = maildir_.path() / "cur" / "100.a:2,S";
  EXPECT_EQ(
      MoveMessageAcrossFileSystems(inbox_, {MessageDirectory::kCur, "100.a:2,"}, spam_, nullptr,
                                   [&](MoveStep step) {
                                     // The callback runs inside the move, which places the rename
                                     // exactly between the two steps without threads or timing.
                                     if (step == MoveStep::kLocked) fs::rename(seen, renamed);
                                   }),
      ENOENT);
  EXPECT_EQ(maildir_.Files("", "cur"), Names{"100.a:2,S"});
  EXPECT_TRUE(maildir_.Files("", "tmp").empty());
  EXPECT_TRUE(maildir_.Files("Spam", "cur").empty());
  EXPECT_TRUE(maildir_.Files("Spam", "tmp").empty());
}

// Makes `directory` refuse to let files be removed from it, while it lives: by its permissions,
// or for the superuser by the append-only attribute where the file system has it.
class UndeletableDirectory {
 public:
  // Two ways are needed because the superuser bypasses permission bits. If the attribute cannot be
  // set, active_ stays false and the directory is unchanged.
  explicit UndeletableDirectory(const fs::path& directory) : path_(directory) {
    if (::geteuid() != 0) {
      // Removing a file needs write permission on its directory, not on the file itself.
      fs::permissions(path_, fs::perms::owner_write, fs::perm_options::remove);
      active_ = true;
      return;
    }
    const int fd = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY);
    int flags = 0;
    if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      // The flags are read first and written back with one bit added, so the directory's other
      // attributes survive.
      flags |= FS_APPEND_FL;
      appendOnly_ = active_ = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    if (fd >= 0) ::close(fd);
  }
  // Undoes the change the constructor made, and only if it took effect; otherwise the temporary
  // directory could not be cleaned up afterwards.
  ~UndeletableDirectory() {
    if (!active_) return;
    if (!appendOnly_) {
      fs::permissions(path_, fs::perms::owner_write, fs::perm_options::add);
      return;
    }
    const int fd = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY);
    int flags = 0;
    if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags &= ~FS_APPEND_FL;
      ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
    if (fd >= 0) ::close(fd);
  }
  // A copy would restore the directory when it is destroyed, while the first object still counts
  // on it being locked.
  UndeletableDirectory(const UndeletableDirectory&) = delete;
  UndeletableDirectory& operator=(const UndeletableDirectory&) = delete;

  // Must be checked before relying on the lock, as the constructor does not report failure in any
  // other way.
  bool active() const { return active_; }

 private:
  fs::path path_;
  bool active_ = false;
  bool appendOnly_ = false;
};

TEST_F(TransferTest, MoveByCopyThatCannotRemoveTheSourceTakesTheCopyBack) {
  maildir_.Deliver("", "cur", "100.a:2,S", "content");
  int error = 0;
  {
    // The inner block ends the lock before the checks and before the fixture removes its
    // directory. A skip returns from the test and runs the destructor too.
    UndeletableDirectory locked(maildir_.path() / "cur");
    if (!locked.active()) GTEST_SKIP() << "cannot keep files from being removed here";
    error =
        MoveMessageAcrossFileSystems(inbox_, {MessageDirectory::kCur, "100.a:2,S"}, spam_, nullptr);
  }
  // EACCES comes from the missing write permission, EPERM from the append-only attribute.
  EXPECT_TRUE(error == EACCES || error == EPERM) << error;
  EXPECT_EQ(maildir_.Files("", "cur"), Names{"100.a:2,S"});
  EXPECT_TRUE(maildir_.Files("Spam", "cur").empty());
  EXPECT_TRUE(maildir_.Files("Spam", "tmp").empty());
}

TEST(TransferAcrossFileSystems, MovesFromOneFileSystemToAnother) {
  struct stat tmp;
  struct stat shm;
  // Differing device numbers show that the two directories are on separate file systems; the stat
  // calls come first because st_dev is unset if they fail.
  if (::stat(fs::temp_directory_path().c_str(), &tmp) != 0 || ::stat("/dev/shm", &shm) != 0 ||
      tmp.st_dev == shm.st_dev || ::access("/dev/shm", W_OK) != 0) {
    GTEST_SKIP() << "needs /dev/shm on another file system than the temporary directory";
  }
  TempDir here;
  TempDir there("/dev/shm");
  TestMaildir source(here.path() / "Maildir");
  TestMaildir destination(there.path() / "Maildir");
  destination.MakeFolder("Spam");
  source.Deliver("", "new", "100.unread", "content");

  MessageFile placed;
  // A rename cannot cross file systems, so success through the general entry shows that it turns
  // to copying by itself.
  ASSERT_EQ(TransferMessage(source.path().string(), {MessageDirectory::kNew, "100.unread"},
                            destination.FolderPath("Spam").string(), TransferMode::kMove, &placed),
            0);
  EXPECT_EQ(placed, (MessageFile{MessageDirectory::kNew, "100.unread"}));
  EXPECT_EQ(destination.Files("Spam", "new"), Names{"100.unread"});
  EXPECT_TRUE(destination.Files("Spam", "tmp").empty());
  EXPECT_TRUE(source.Files("", "new").empty());
}

}  // namespace
}  // namespace mapi
