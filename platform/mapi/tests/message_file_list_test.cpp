#include "message_file_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "test_maildir.h"

namespace mapi {
namespace {

using mapi_test::TestMaildir;
namespace fs = std::filesystem;

constexpr MessageDirectory kNew = MessageDirectory::kNew;
constexpr MessageDirectory kCur = MessageDirectory::kCur;

std::vector<MessageFile> FilesOf(const MessageFileList& list) {
  std::vector<MessageFile> files;
  for (std::size_t i = 0; i < list.size(); ++i) files.push_back(list.At(i));
  return files;
}

// The first path is the Maildir, the second the folder to list; here both are the root, which is
// the inbox.
std::vector<MessageFile> Listed(const TestMaildir& maildir) {
  return FilesOf(ListMessageFiles(maildir.path().string(), maildir.path().string()));
}

TEST(MessageFileList, KeepsEveryNameWholeAcrossItsBlocks) {
  // Names of every length up to a file name's longest, enough of them to fill many blocks.
  MessageFileList list;
  std::vector<MessageFile> added;
  for (std::size_t i = 0; i < 3000; ++i) {
    std::string name = std::to_string(i) + ".";
    // Lengths run from 1 to 255 and start again: i = 254 gives "254." and 251 letters u, while i =
    // 1020 and i = 1275 are both cut to "1". Such repeats must survive Add.
    name.resize(1 + i % 255, static_cast<char>('a' + i % 26));
    const MessageDirectory directory = i % 3 == 0 ? kNew : kCur;
    list.Add(directory, name);
    added.push_back({directory, name});
  }
  EXPECT_EQ(FilesOf(list), added);
}

TEST(MessageFileList, UnpacksEveryNameToTheBytesItWasAddedWith) {
  // Names are packed as runs of digits and of other bytes: runs at every edge of that.
  const std::vector<std::string> names = {
      "1767225600.M123456P4242.mailhost,S=4810,W=4922:2,S",
      "0",
      "a",
      "00",
      "007.0.00P000",
      "1.2.3.4",
      ".,:-=_",
      "x9",
      "9x",
      std::string(19, '9'),
      std::string(20, '9'),
      std::string(38, '1') + "0",
      "18446744073709551615.18446744073709551616",
      std::string(255, '0'),
      "\xc3\xa9t\xc3\xa9.42",
      std::string(255, 'z'),
      "1a1a1a1a1a1a1a1a1a1a",
  };
  MessageFileList list;
  std::vector<MessageFile> added;
  for (const std::string& name : names) {
    list.Add(kCur, name);
    added.push_back({kCur, name});
  }
  EXPECT_EQ(FilesOf(list), added);
}

TEST(MessageFileList, KeepsNamesWholeWhenTheyShareFewRuns) {
  // More distinct runs of other bytes than the list keeps a table of, with the longest name
  // that packs worst (each other byte a run of its own, between digits).
  MessageFileList list;
  std::vector<MessageFile> added;
  for (std::size_t i = 0; i < 400; ++i) {
    std::string name = std::to_string(i) + "." +
                       std::string(1 + i % 40, static_cast<char>('a' + i % 26)) +
                       std::to_string(i * 7919) + "," + static_cast<char>('A' + i % 26);
    list.Add(kNew, name);
    added.push_back({kNew, name});
  }
  std::string worst;
  for (std::size_t i = 0; worst.size() < 255; ++i)
    worst += i % 2 == 0 ? '1' : static_cast<char>(0x80 + i % 100);
  list.Add(kNew, worst);
  added.push_back({kNew, worst});
  EXPECT_EQ(FilesOf(list), added);
}

TEST(MessageFileList, RefusesANameLongerThanAFileName) {
  MessageFileList list;
  // One character over the limit of 255; the refused name must leave nothing behind.
  EXPECT_THROW(list.Add(kNew, std::string(256, 'x')), std::length_error);
  EXPECT_TRUE(list.empty());
}

TEST(MessageFileList, SortsByNameKeepingTheLastFileOfEachUniqueName) {
  MessageFileList list;
  list.Add(kNew, "300.c");
  list.Add(kNew, "100.a");
  list.Add(kNew, "200.b");
  list.Add(kCur, "100.a:2,S");
  list.Add(kCur, "200.b:2,");
  list.Add(kCur, "200.b:2,T");  // two files of one name in cur/: the one listed last stays
  list.SortKeepingOnePerUniqueName();
  EXPECT_EQ(FilesOf(list),
            (std::vector<MessageFile>{{kCur, "100.a:2,S"}, {kCur, "200.b:2,T"}, {kNew, "300.c"}}));
}

// The sort compares names by their first bytes and only then whole: names alike far into
// them, unique names that begin others, ':' before and past those first bytes, bytes above
// 0x7F. Whatever order they are added in, the list is what sorting the strings gives.
TEST(MessageFileList, SortsNamesAlikeInTheirFirstBytesAsTheirStringsSort) {
  const std::string longHead = "1767225600.M123456P4242.mailhost";  // alike past 16 bytes
  const std::vector<std::string> names = {
      longHead + ",S=1:2,S",        longHead + ",S=1:2,T",   longHead + ",S=10:2,",
      longHead + ",S=1",            longHead + ",S=2:2,S",   longHead + ":2,S",
      longHead,                     longHead + "\x80:2,",    longHead + "\x7f",
      "1767225600.M123456P4242",    "17672256:2,S",          "17672256",
      "1767225600.M123456P4242.m\xc3\xa9", "a:",            "a",
  };
  for (std::size_t rotation = 0; rotation < names.size(); ++rotation) {
    MessageFileList list;
    std::map<std::string, std::string> lastOfUnique;  // what the list should keep
    for (std::size_t i = 0; i < names.size(); ++i) {
      const std::string& name = names[(i * 7 + rotation) % names.size()];
      list.Add(kCur, name);
      lastOfUnique[std::string(UniqueNameOf(name))] = name;
    }
    std::vector<MessageFile> expected;
    for (const auto& [unique, name] : lastOfUnique) expected.push_back({kCur, name});
    std::sort(expected.begin(), expected.end(),
              [](const MessageFile& a, const MessageFile& b) { return a.name < b.name; });
    list.SortKeepingOnePerUniqueName();
    EXPECT_EQ(FilesOf(list), expected) << "rotation " << rotation;
  }
}

TEST(ListMessageFiles, ListsNewAndCurSortedByFileName) {
  TempDir dir;
  TestMaildir maildir(dir.path() / "Maildir");
  maildir.Deliver("", "new", "300.c");
  maildir.Deliver("", "cur", "100.a:2,S");
  maildir.Deliver("", "cur", "200.b:2,");
  maildir.Deliver("", "cur", ".hidden");
  maildir.Deliver("", "tmp", "050.in-delivery");
  fs::create_directories(maildir.path() / "cur" / "subdirectory");

  EXPECT_EQ(Listed(maildir),
            (std::vector<MessageFile>{{kCur, "100.a:2,S"}, {kCur, "200.b:2,"}, {kNew, "300.c"}}));
}

TEST(ListMessageFiles, FileNameOrderHoldsWhereOneUniqueNameBeginsAnother) {
  TempDir dir;
  TestMaildir maildir(dir.path() / "Maildir");
  // By unique name "100.a" comes before "100.a.b"; by file name ':' sorts after '.'.
  maildir.Deliver("", "cur", "100.a:2,S");
  maildir.Deliver("", "cur", "100.a.b:2,S");
  EXPECT_EQ(Listed(maildir),
            (std::vector<MessageFile>{{kCur, "100.a.b:2,S"}, {kCur, "100.a:2,S"}}));
}

TEST(ListMessageFiles, OneEntryPerUniqueName) {
  TempDir dir;
  TestMaildir maildir(dir.path() / "Maildir");
  maildir.Deliver("", "new", "100.a");
  maildir.Deliver("", "cur", "100.a:2,S");
  EXPECT_EQ(Listed(maildir), (std::vector<MessageFile>{{kCur, "100.a:2,S"}}));
}

TEST(ListMessageFiles, MissingFolderHasNoMessages) {
  // A folder that is not there gives an empty list, not an exception.
  EXPECT_TRUE(ListMessageFiles("/nonexistent/corvane", "/nonexistent/corvane/folder").empty());
}

}  // namespace
}  // namespace mapi
