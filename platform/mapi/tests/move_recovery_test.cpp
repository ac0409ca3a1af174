// Moves across file systems under kills and races: every message ends up exactly once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <map>

#include "maildir_transfer.h"
#include "move_claim.h"
#include "test_maildir.h"

namespace mapi {
namespace {

using mapi_test::ReadFile;
using mapi_test::TestMaildir;
using mapi_test::WriteFile;
namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// Inbox and Spam lie in one temporary Maildir, so no second file system is needed: the tests call
// the copying move directly and then inspect what is on disk.
class MoveRecoveryTest : public testing::Test {
 protected:
  MoveRecoveryTest() : maildir_(dir_.path() / "Maildir") {
    maildir_.MakeFolder("Spam");
    inbox_ = maildir_.FolderPath("").string();
    spam_ = maildir_.FolderPath("Spam").string();
  }

  // How many message files of both folders hold `content`.
  int CopiesOf(const std::string& content) const {
    // Files are compared by whole content, not by name, so a message that came back with other
    // flags or under a new unique name still counts. Files in tmp/ are not counted;
    // ExpectNothingInTmp covers those.
    int copies = 0;
    for (const char* folder : {"", "Spam"}) {
      for (const char* sub : {"new", "cur"}) {
        for (const std::string& name : maildir_.Files(folder, sub)) {
          copies += ReadFile((maildir_.FolderPath(folder) / sub / name).string()) == content;
        }
      }
    }
    return copies;
  }

  // A move uses two tmp/ directories: the claim sits in the source folder's and the unfinished
  // copy in the target's. Both must be empty once a move is settled.
  void ExpectNothingInTmp() const {
    EXPECT_EQ(maildir_.Files("", "tmp"), Names{});
    EXPECT_EQ(maildir_.Files("Spam", "tmp"), Names{});
  }

  // Claims of moves out of the Inbox lie in the tmp/ of the Maildir's top directory, which is the
  // Inbox itself.
  std::string ClaimPath(const MoveClaim& claim) const {
    return (maildir_.path() / "tmp" / ClaimFileName(claim)).string();
  }

  // Must be declared before maildir_, whose initializer in the constructor already uses
  // dir_.path().
  TempDir dir_;
  TestMaildir maildir_;
  std::string inbox_;
  std::string spam_;
};

// Runs `action` in a child process and waits for it; returns its exit status.
template <typename Action>
int InChild(Action action) {
  // The child works on a copy of the parent's memory, so `action` may capture by reference, but
  // what it changes there never reaches the parent. Only the file system and the exit status do.
  const pid_t child = ::fork();
  // _exit rather than exit or return: the child must not run the exit handlers and destructors it
  // inherited from the test process. The status keeps just the low 8 bits of the result, so an
  // action has to return a small number.
  if (child == 0) ::_exit(action());
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child ended by a signal has no exit status and is reported as -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(MoveRecoveryTest, AKillAfterAnyStepIsSettledToExactlyOneCopy) {
  struct Case {
    MoveStep killedAfter;
    const char* settledIn;  // where the message is once recovered
  };
  // The turning point is kPlaced. A move killed before it is undone and the message is back in the
  // Inbox; from kPlaced on the copy in Spam is the one that stays.
  const Case cases[] = {
      {MoveStep::kLocked, ""},     {MoveStep::kClaimed, ""},      {MoveStep::kCopied, ""},
      {MoveStep::kPlaced, "Spam"}, {MoveStep::kReleased, "Spam"},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Messages of earlier rounds stay in the folders, so each round needs its own name and content
    // for CopiesOf to count. The third round, for example, uses "102.kill:2,Sa" with the content
    // "message 102.kill:2,Sa".
    const std::string name = std::to_string(100 + n++) + ".kill:2,Sa";
    const std::string content = "message " + name;
    maildir_.Deliver("", "cur", name, content);
    InChild([&] {
      MoveMessageAcrossFileSystems(inbox_, {MessageDirectory::kCur, name}, spam_, nullptr,
                                   [&](MoveStep step) {
                                     // Leaving from inside the callback stops the move dead, as a
                                     // kill would: no later step and no cleanup of the move runs,
                                     // and the kernel drops the locks with the child's
                                     // descriptors.
                                     if (step == c.killedAfter) ::_exit(0);
                                   });
      return 1;
    });
    // Recovery is told the source folder and nothing about the target or the message; it has to
    // learn those from what the dead child left behind.
    RecoverInterruptedMoves(inbox_);
    SCOPED_TRACE(static_cast<int>(c.killedAfter));
    EXPECT_EQ(CopiesOf(content), 1);
    // The name must be unchanged, flags included, and the message must still be in cur/.
    EXPECT_TRUE(fs::exists(maildir_.FolderPath(c.settledIn) / "cur" / name));
    ExpectNothingInTmp();
  }
}

TEST_F(MoveRecoveryTest, HalfDoneStatesLeftOnDiskAreSettled) {
  const std::string name = "300.state:2,S";
  const std::string content = "the message";
  // The same claim serves all the cases below; they differ in what else is on disk when recovery
  // finds it.
  const MoveClaim claim{MessageDirectory::kCur, "./.Spam", "", name};
  struct Case {
    const char* what;
    std::function<void()> make;
    const char* expectedFolder;
    const char* expectedName;
  };
  // The outcomes show how recovery decides. A file in the target counts as the finished copy if it
  // has the unique name and the content, even when its flags have changed from S to RS. A partial
  // copy, or a different message with that unique name, does not, and the claimed message goes
  // back to the Inbox.
  const Case cases[] = {
      {"claimed, copy half written",
       [&] {
         WriteFile((maildir_.FolderPath("Spam") / "tmp" / "corvane-copy,300.state").string(),
                   "the mes");
       },
       "", name.c_str()},
      {"claimed, copy in place and since marked replied by a mail client",
       [&] { maildir_.Deliver("Spam", "cur", "300.state:2,RS", content); }, "Spam",
       "300.state:2,RS"},
      {"claimed, another message of that unique name in the target",
       [&] { maildir_.Deliver("Spam", "new", "300.state", "someone else"); }, "", name.c_str()},
      {"claimed, its original name taken again meanwhile",
       [&] { maildir_.Deliver("", "cur", name, "newcomer"); }, "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one name and one content, so leftovers of the previous case would falsify
    // the count. The directories are emptied by removing them and making the folder again.
    for (const char* folder : {"", "Spam"}) {
      for (const char* sub : {"new", "cur", "tmp"})
        fs::remove_all(maildir_.FolderPath(folder) / sub);
      maildir_.MakeFolder(folder);
    }
    // The claim file is the message itself under another name, so at this point its content is in
    // the Inbox's tmp/ and no longer in new/ or cur/.
    WriteFile(ClaimPath(claim), content);
    c.make();
    RecoverInterruptedMoves(inbox_);
    EXPECT_EQ(CopiesOf(content), 1);
    // A null name means the final name can't be predicted: the old one belongs to the newcomer,
    // which must not be overwritten, so two files are expected in cur/.
    if (c.expectedName != nullptr) {
      EXPECT_EQ(ReadFile((maildir_.FolderPath(c.expectedFolder) / "cur" / c.expectedName).string()),
                content);
    } else {
      EXPECT_EQ(maildir_.Files("", "cur").size(), 2u);  // returned under a new unique name
    }
    ExpectNothingInTmp();
  }
}

TEST_F(MoveRecoveryTest, ClaimsOfLiveMoversAndForeignFilesAreLeftAlone) {
  const std::string live = ClaimPath({MessageDirectory::kNew, "./.Spam", "", "400.live"});
  WriteFile(live, "being moved");
  // It has the prefix of a claim, but "old" is not a directory a claim can name, so it does not
  // parse and must not be touched.
  const std::string garbled = (maildir_.path() / "tmp" / "corvane-claim,old,x").string();
  WriteFile(garbled, "not a claim");
  const std::string delivery = (maildir_.path() / "tmp" / "401.delivering").string();
  WriteFile(delivery, "half delivered");
  // A flock belongs to the open file description, so this lock also holds against a second open of
  // the file in the same process. A recovery that waited for the lock instead of skipping the
  // claim would hang here.
  const int held = ::open(live.c_str(), O_RDONLY);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  RecoverInterruptedMoves(inbox_);
  ::close(held);
  EXPECT_TRUE(fs::exists(live));
  EXPECT_TRUE(fs::exists(garbled));
  EXPECT_TRUE(fs::exists(delivery));
  EXPECT_EQ(maildir_.Files("", "new"), Names{});
}

TEST_F(MoveRecoveryTest, TwoProcessesMovingTheSameMessagesLeaveExactlyOneCopyOfEach) {
  constexpr int kMessages = 40;
  for (int i = 0; i < kMessages; ++i) {
    maildir_.Deliver("", "new", std::to_string(1000 + i) + ".race", "message " + std::to_string(i));
  }
  // The pipe is a starting gate. Nothing is ever written to it; the children block in read until
  // the last write end is closed.
  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  pid_t movers[2];
  for (pid_t& mover : movers) {
    mover = ::fork();
    if (mover == 0) {
      char go;
      ::close(start[1]);
      // End of file gives 0 and is the signal to go. Each child must have closed its own copy of
      // the write end first, or it would wait for itself forever.
      if (::read(start[0], &go, 1) != 0) ::_exit(255);
      int moved = 0;
      for (int i = 0; i < kMessages; ++i) {
        const int error = MoveMessageAcrossFileSystems(
            inbox_, {MessageDirectory::kNew, std::to_string(1000 + i) + ".race"}, spam_, nullptr);
        if (error == 0) ++moved;
        // ENOENT is the normal result for the mover that lost the race for a message. Exit
        // statuses 254 and 255 are kept for failures and others carry the number moved, so
        // kMessages has to stay below 254.
        if (error != 0 && error != ENOENT) ::_exit(254);  // neither moved nor found gone
      }
      ::_exit(moved);
    }
  }
  ::close(start[0]);
  ::close(start[1]);  // both start at once
  int moved = 0;
  for (pid_t mover : movers) {
    int status = 0;
    ::waitpid(mover, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_LT(WEXITSTATUS(status), 254);
    moved += WEXITSTATUS(status);
  }
  // The sum is the real check on the race: if both movers claimed success for one message it would
  // exceed 40, and if neither did it would fall short.
  EXPECT_EQ(moved, kMessages);
  EXPECT_EQ(maildir_.Files("", "new"), Names{});
  EXPECT_EQ(maildir_.Files("Spam", "new").size(), static_cast<std::size_t>(kMessages));
  for (int i = 0; i < kMessages; ++i) EXPECT_EQ(CopiesOf("message " + std::to_string(i)), 1);
  ExpectNothingInTmp();
}

TEST_F(MoveRecoveryTest, AFullDiskLeavesTheMessageWhereItWasAndNothingBehind) {
  // A file size limit stands in for a full disk: the copy stops after 16 bytes.
  maildir_.Deliver("", "new", "500.big", std::string(4096, 'x'));
  // The limit is set in a child so that it can't affect the test process. SIGXFSZ has to be
  // ignored there, because its default action would kill the child before write could fail with
  // EFBIG.
  const int error = InChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small {
      16, 16
    };
    ::setrlimit(RLIMIT_FSIZE, &small);
    return MoveMessageAcrossFileSystems(inbox_, {MessageDirectory::kNew, "500.big"}, spam_,
                                        nullptr);
  });
  EXPECT_EQ(error, EFBIG);
  EXPECT_EQ(maildir_.Files("", "new"), Names{"500.big"});
  // Checks the content as well as the name, since a message cut to 16 bytes would still be listed
  // as "500.big".
  EXPECT_EQ(CopiesOf(std::string(4096, 'x')), 1);
  ExpectNothingInTmp();
}

TEST(MoveClaimName, RecordsWhatARecoveryNeeds) {
  // The second claim has '%', '/' and ',' in its target: the escape character, the path separator
  // and the field separator, all of which must survive the round trip.
  const MoveClaim claims[] = {
      {MessageDirectory::kNew, ".Spam", "", "1.M2P3.host,S=120,W=124"},
      {MessageDirectory::kCur, "../.Junk%/x,y", "9.M1P1Q1.host", "1.a:2,RSab"},
      {MessageDirectory::kCur, "/elsewhere/Maildir/.Spam", "", "1.b:2,"},
  };
  for (const MoveClaim& claim : claims) {
    const std::string name = ClaimFileName(claim);
    // The claim is a single file in tmp/, so a slash from the target's path must not appear in its
    // name.
    EXPECT_EQ(name.find('/'), std::string::npos) << name;
    EXPECT_EQ(ParseClaimFileName(name), claim) << name;
  }
  // In order: no claim prefix, a directory other than new or cur, an empty target, an escape cut
  // short, and an empty message name.
  for (const char* name : {"1.a", "corvane-claim,tmp,.Spam,,1.a", "corvane-claim,new,,,1.a",
                           "corvane-claim,new,.Spam,%4,1.a", "corvane-claim,new,.Spam,,"}) {
    EXPECT_FALSE(ParseClaimFileName(name).has_value()) << name;
  }
}

}  // namespace
}  // namespace mapi
