/*
 * Pins down how a Maildir file name and its directory give a message's identity and read state,
 * and how a message is found again after other programs rename it. The name tests work on strings
 * alone, while the lookup tests rename real files under a temporary Maildir. Generated names are
 * held to the same validity check that the first test exercises.
 */
#include "maildir_message_file.h"

#include <gtest/gtest.h>

#include <set>

#include "test_maildir.h"

namespace mapi {
namespace {

using mapi_test::TestMaildir;
namespace fs = std::filesystem;

constexpr MessageDirectory kNew = MessageDirectory::kNew;
constexpr MessageDirectory kCur = MessageDirectory::kCur;

TEST(MessageFileName, UniqueNameIsThePartBeforeTheInfo) {
  EXPECT_EQ(UniqueNameOf("1700000000.M1P2.host:2,S"), "1700000000.M1P2.host");
  EXPECT_EQ(UniqueNameOf("1700000000.M1P2.host"), "1700000000.M1P2.host");
  // The first ':' ends the unique name, so a later one belongs to the info: "x:2,S:odd" gives "x",
  // not "x:2,S".
  EXPECT_EQ(UniqueNameOf("x:2,S:odd"), "x");
  EXPECT_TRUE(IsValidUniqueName("1700000000.M1P2.host"));
  for (const char* bad : {"", ".hidden", "a/b", "a:b", "tab\t"}) {
    EXPECT_FALSE(IsValidUniqueName(bad)) << bad;
  }
}

TEST(MessageFileName, ReadExactlyWhenInCurWithTheSeenFlag) {
  struct Case {
    MessageDirectory directory;
    const char* name;
    bool read;
  };
  // An 'S' counts only among the flags after ":2," and only in cur/: "xS" has no info part, and
  // "x:2,S" in new/ is still unread.
  for (const Case& c :
       {Case{kCur, "x:2,S", true}, Case{kCur, "x:2,RS", true}, Case{kCur, "x:2,FRST", true},
        Case{kCur, "x:2,", false}, Case{kCur, "x:2,FR", false}, Case{kCur, "x", false},
        Case{kCur, "xS", false}, Case{kNew, "x:2,S", false}, Case{kNew, "x", false}}) {
    EXPECT_EQ(IsRead(MessageFile{c.directory, c.name}), c.read)
        << DirectoryName(c.directory) << "/" << c.name;
  }
}

TEST(LocateMessage, FollowsRenamesByOtherPrograms) {
  TempDir dir;
  TestMaildir maildir(dir.path() / "Maildir");
  const std::string folder = maildir.path().string();
  maildir.Deliver("", "new", "100.a");
  const MessageFile original{kNew, "100.a"};
  EXPECT_EQ(LocateMessage(folder, "100.a", original), original);

  fs::rename(maildir.path() / "new" / "100.a", maildir.path() / "cur" / "100.a:2,");
  // The file passed as the last known place is now stale, so the result must come from matching
  // the unique name.
  EXPECT_EQ(LocateMessage(folder, "100.a", original), (MessageFile{kCur, "100.a:2,"}));

  fs::rename(maildir.path() / "cur" / "100.a:2,", maildir.path() / "cur" / "100.a:2,RS");
  EXPECT_EQ(LocateMessage(folder, "100.a"), (MessageFile{kCur, "100.a:2,RS"}));

  fs::remove(maildir.path() / "cur" / "100.a:2,RS");
  EXPECT_EQ(LocateMessage(folder, "100.a", original), std::nullopt);
}

TEST(LocateMessage, MatchesWholeUniqueNamesOnly) {
  TempDir dir;
  TestMaildir maildir(dir.path() / "Maildir");
  maildir.Deliver("", "cur", "100.ab:2,S");
  // "100.a" begins "100.ab", so a plain prefix match would return a different message.
  EXPECT_EQ(LocateMessage(maildir.path().string(), "100.a"), std::nullopt);
  EXPECT_EQ(LocateMessage(maildir.path().string(), "../100.ab"), std::nullopt);
}

TEST(NewUniqueName, IsValidAndDifferentEachTime) {
  std::set<std::string> names;
  for (int i = 0; i < 100; ++i) {
    const std::string name = NewUniqueName();
    EXPECT_TRUE(IsValidUniqueName(name)) << name;
    names.insert(name);
  }
  // The set drops duplicates, so 100 entries mean that no two names were equal.
  EXPECT_EQ(names.size(), 100u);
}

}  // namespace
}  // namespace mapi
