/*
 * Checks how Maildir++ folder names are judged, decoded, encoded and mapped to directories, then
 * how folders are listed, found and made on disk. The name tests and the one on child order work
 * on plain strings; the others build a temporary Maildir and compare results with what lies in it.
 * Throughout, a name is a dotted path without the directory's leading dot, and the empty name
 * stands for the Inbox, the Maildir itself.
 */
#include "maildir_folders.h"

#include <gtest/gtest.h>

#include "test_maildir.h"

namespace mapi {
namespace {

using mapi_test::TestMaildir;
namespace fs = std::filesystem;

TEST(FolderName, ValidNames) {
  for (const char* name :
       {"", "Sent", "Lists.dev", "a.b.c", "Entw&APw-rfe", "with space", "Work\tStuff"}) {
    EXPECT_TRUE(IsValidFolderName(name)) << name;
  }
}

TEST(FolderName, InvalidNamesNeverLeadOutOfTheMaildir) {
  using namespace std::string_literals;
  // The s suffix keeps the length, so the name with a NUL inside reaches the check whole instead
  // of ending at "nul".
  for (const std::string& name : {"."s, ".."s, ".Sent"s, "Sent."s, "a..b"s, "../etc"s, "a/b"s,
                                  "/abs"s, "line\nbreak"s, "nul\0x"s, "del\x7F"s, "esc\x1B"s}) {
    EXPECT_FALSE(IsValidFolderName(name)) << name;
  }
}

TEST(FolderName, ParentAndDisplayName) {
  EXPECT_EQ(ParentFolderName("Sent"), "");
  EXPECT_EQ(ParentFolderName("Lists.dev"), "Lists");
  EXPECT_EQ(ParentFolderName("a.b.c"), "a.b");
  // Modified UTF-7: APw is base64 for 00 FC, the letter U+00FC, whose UTF-8 bytes are C3 BC.
  EXPECT_EQ(FolderDisplayName("Lists.Entw&APw-rfe"), "Entw\xC3\xBCrfe");
  EXPECT_EQ(FolderDisplayName("Lists.Caf&broken"), "Caf&broken");  // shown as it is
  // Fit for a terminal and the window: no escape sequence or line break, only UTF-8.
  EXPECT_EQ(FolderDisplayName("Lists.&ABs-[2J"), "&ABs-[2J");
  // AAo would decode to U+000A, a line feed, so the whole name stays encoded.
  EXPECT_EQ(FolderDisplayName("a&AAo-b"), "a&AAo-b");
  EXPECT_EQ(FolderDisplayName("Lists.Caf\xE9"), "Caf\xEF\xBF\xBD");
  EXPECT_EQ(FolderDirectory("/m", ""), "/m");
  EXPECT_EQ(FolderDirectory("/m", "Lists.dev"), "/m/.Lists.dev");
}

TEST(FolderName, ChildNamesAreEncodedAndChecked) {
  EXPECT_EQ(ChildFolderName("", "Spam"), "Spam");
  EXPECT_EQ(ChildFolderName("Lists", "Caf\xC3\xA9"), "Lists.Caf&AOk-");
  // A plain & would start an encoded run, so it is written as &-.
  EXPECT_EQ(ChildFolderName("", "A & B"), "A &- B");
  EXPECT_EQ(ChildFolderName("", "Work\tStuff"), "Work&AAk-Stuff");
  // A dot would add a level of its own, and a lone C3 is a cut-off UTF-8 sequence.
  for (const char* bad : {"", "a/b", "a.b", "..", "line\n", "\xC3"}) {
    EXPECT_EQ(ChildFolderName("", bad), std::nullopt) << bad;
  }
}

TEST(ListFolders, FindsMaildirPlusPlusFoldersAndTheParentsTheyImply) {
  TempDir dir;
  TestMaildir maildir(dir.path() / "Maildir");
  for (const char* name : {"Sent", "Lists.dev", "Lists.users", "Arch.2023.Q1", "Entw&APw-rfe"}) {
    maildir.MakeFolder(name);
  }
  // Once the leading dot is gone, this and the next leave ".bad" and "a..b", which have an empty
  // part.
  fs::create_directories(maildir.path() / "..bad");
  fs::create_directories(maildir.path() / ".a..b");
  fs::create_directories(maildir.path() / "courierimapkeywords");
  mapi_test::WriteFile((maildir.path() / ".not-a-folder").string(), "");

  EXPECT_EQ(ListFolders(maildir.path().string()),
            (std::vector<std::string>{"Arch", "Arch.2023", "Arch.2023.Q1", "Entw&APw-rfe", "Lists",
                                      "Lists.dev", "Lists.users", "Sent"}));
}

TEST(ListFolders, ChildrenComeInDisplayNameOrder) {
  // The last but one name decodes to U+00C9, t, U+00E9. Its first UTF-8 byte, C3, sorts after Z,
  // while the raw & would sort before A.
  const std::vector<std::string> folders = {"Zeta",    "Lists",       "Lists.b",
                                            "Lists.a", "&AMk-t&AOk-", "Alpha"};
  EXPECT_EQ(ChildFolders(folders, ""),
            (std::vector<std::string>{"Alpha", "Lists", "Zeta", "&AMk-t&AOk-"}));
  EXPECT_EQ(ChildFolders(folders, "Lists"), (std::vector<std::string>{"Lists.a", "Lists.b"}));
  EXPECT_TRUE(ChildFolders(folders, "Zeta").empty());
}

TEST(FolderExists, CountsDirectoriesAndImpliedParents) {
  TempDir dir;
  TestMaildir maildir(dir.path() / "Maildir");
  maildir.MakeFolder("Lists.dev");
  const std::string root = maildir.path().string();
  EXPECT_TRUE(FolderExists(root, ""));
  EXPECT_TRUE(FolderExists(root, "Lists.dev"));
  EXPECT_TRUE(FolderExists(root, "Lists"));
  // A prefix of the text is not enough: a parent must end where a dot follows.
  EXPECT_FALSE(FolderExists(root, "List"));
  EXPECT_FALSE(FolderExists(root, "Sent"));
}

TEST(MakeFolderDirectories, MakesTheFolderWithItsMarkerOnce) {
  TempDir dir;
  TestMaildir maildir(dir.path() / "Maildir");
  const std::string root = maildir.path().string();
  bool created = false;
  ASSERT_EQ(MakeFolderDirectories(root, "Lists.dev", &created), 0);
  EXPECT_TRUE(created);
  for (const char* part : {"cur", "new", "tmp"}) {
    EXPECT_TRUE(fs::is_directory(maildir.path() / ".Lists.dev" / part));
  }
  EXPECT_TRUE(fs::is_regular_file(maildir.path() / ".Lists.dev" / "maildirfolder"));
  EXPECT_FALSE(fs::exists(maildir.path() / ".Lists"));  // Maildir++ needs no parent directory

  // created is still true here, so the call has to reset it.
  ASSERT_EQ(MakeFolderDirectories(root, "Lists.dev", &created), 0);
  EXPECT_FALSE(created);

  fs::remove(maildir.path() / "tmp");
  ASSERT_EQ(MakeFolderDirectories(root, "", &created), 0);  // the Inbox: no marker
  EXPECT_TRUE(fs::is_directory(maildir.path() / "tmp"));
  EXPECT_FALSE(fs::exists(maildir.path() / "maildirfolder"));
}

TEST(MakeFolderDirectories, AFileInTheWayFails) {
  TempDir dir;
  TestMaildir maildir(dir.path() / "Maildir");
  mapi_test::WriteFile((maildir.path() / ".Sent").string(), "not a directory");
  EXPECT_NE(MakeFolderDirectories(maildir.path().string(), "Sent", nullptr), 0);
}

}  // namespace
}  // namespace mapi
