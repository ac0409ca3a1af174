/*
 * Checks that the keyword letters in a Maildir file name keep their meaning when a message changes
 * folders. A letter is an index into its own folder's keywords file (a is 0, b is 1), so it is
 * turned into a keyword through the source's file and back into a letter through the target's. The
 * first test drives this through TransferMessage on real directories, the second calls
 * TranslateKeywordLetters directly, and the last covers the file's parser and formatter.
 */
#include "dovecot_keywords.h"

#include <gtest/gtest.h>

#include "maildir_transfer.h"
#include "test_maildir.h"

namespace mapi {
namespace {

using mapi_test::ReadFile;
using mapi_test::TestMaildir;
using mapi_test::WriteFile;
namespace fs = std::filesystem;

// The moves of one message between two folders with their `dovecot-keywords` files as Dovecot
// writes them (nullptr: no file).
TEST(DovecotKeywords, MovesTranslateLettersThroughBothFoldersFiles) {
  struct Case {
    const char* what;
    const char* sourceKeywords;
    const char* targetKeywords;
    const char* name;
    const char* movedName;
    const char* targetKeywordsAfter;  // nullptr: as it was
  };
  // In the first case a is index 0, $Label1, which the target has at 1, so it becomes b; b is
  // Work, at 2 there, so it becomes c. In the second the target's free indexes are 1 and 3, hence
  // bd.
  const Case cases[] = {
      {"same keyword under another letter", "0 $Label1\n1 Work\n", "0 $Junk\n1 $Label1\n2 Work\n",
       "1.a:2,Sab", "1.a:2,Sbc", nullptr},
      {"unknown to the target: added at the first free index", "0 $Label1\n1 Work\n",
       "0 $Junk\n2 Later\n", "1.a:2,ab", "1.a:2,bd", "0 $Junk\n1 $Label1\n2 Later\n3 Work\n"},
      {"target without a file: made", "0 Work\n", nullptr, "1.a:2,RSa", "1.a:2,RSa", "0 Work\n"},
      {"letter the source does not define: dropped", "0 Work\n", "0 Work\n", "1.a:2,Sac",
       "1.a:2,Sa", nullptr},
      {"source without a file: nothing to translate from", nullptr, "0 $Junk\n", "1.a:2,Sa",
       "1.a:2,S", nullptr},
      {"no file on either side: letters kept", nullptr, nullptr, "1.a:2,FSab", "1.a:2,FSab",
       nullptr},
      {"no keyword letters: name kept", "0 Work\n", "0 $Junk\n", "1.a:2,RS", "1.a:2,RS", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    TestMaildir maildir(dir.path() / "Maildir");
    maildir.MakeFolder("Spam");
    const fs::path targetFile = maildir.FolderPath("Spam") / kDovecotKeywordsFile;
    if (c.sourceKeywords)
      WriteFile((maildir.path() / kDovecotKeywordsFile).string(), c.sourceKeywords);
    if (c.targetKeywords) WriteFile(targetFile.string(), c.targetKeywords);
    maildir.Deliver("", "cur", c.name);
    MessageFile placed;
    ASSERT_EQ(TransferMessage(maildir.path().string(), {MessageDirectory::kCur, c.name},
                              maildir.FolderPath("Spam").string(), TransferMode::kMove, &placed),
              0);
    EXPECT_EQ(placed.name, c.movedName);
    EXPECT_EQ(maildir.Files("Spam", "cur"), std::vector<std::string>{c.movedName});
    // This stays null only when the target had no file and none is expected; the file must then
    // still be absent after the move.
    const char* expected = c.targetKeywordsAfter ? c.targetKeywordsAfter : c.targetKeywords;
    if (expected != nullptr) {
      EXPECT_EQ(ReadFile(targetFile.string()), expected);
    } else {
      EXPECT_FALSE(fs::exists(targetFile));
    }
    EXPECT_FALSE(fs::exists(targetFile.string() + ".lock"));
  }
}

TEST(DovecotKeywords, AFullTargetDropsTheLetterRatherThanReuseOne) {
  TempDir dir;
  TestMaildir maildir(dir.path() / "Maildir");
  maildir.MakeFolder("Spam");
  KeywordTable full;
  for (std::size_t i = 0; i < full.size(); ++i) full[i] = "k" + std::to_string(i);
  const std::string targetFile = (maildir.FolderPath("Spam") / kDovecotKeywordsFile).string();
  WriteFile(targetFile, FormatKeywordTable(full));
  // New finds no free slot, so a is dropped; k3 sits at index 3 of the full table, so b becomes d.
  WriteFile((maildir.path() / kDovecotKeywordsFile).string(), "0 New\n1 k3\n");
  EXPECT_EQ(TranslateKeywordLetters(maildir.path().string(), maildir.FolderPath("Spam").string(),
                                    "1.a:2,Sab"),
            "1.a:2,Sd");
  EXPECT_EQ(ReadFile(targetFile), FormatKeywordTable(full));
}

TEST(DovecotKeywords, ParsesWhatDovecotWritesAndSkipsTheRest) {
  // x is no number, 26 lies past the letter z (index 25), 3 has no name and 4 an empty one. Such
  // lines leave their slots empty and do not stop the lines around them from being read.
  const KeywordTable table = ParseKeywordTable("0 $Junk\n2 Work\nx Bad\n26 TooFar\n3\n4 \n");
  EXPECT_EQ(table[0], "$Junk");
  EXPECT_FALSE(table[1].has_value());
  EXPECT_EQ(table[2], "Work");
  EXPECT_FALSE(table[3].has_value());
  EXPECT_FALSE(table[4].has_value());
  EXPECT_EQ(FormatKeywordTable(table), "0 $Junk\n2 Work\n");
}

}  // namespace
}  // namespace mapi
