#include "platform/storewick.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/mail_fixture.h"

namespace {

class StorewickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The dot separates levels: this folder is opened below as "Mailbox/Lists/dev".
    mail_.MakeFolder("Lists.dev");
    mail_.MakeFolder("Archive");
    // A fatal failure here keeps the test body from running with an unopened store.
    ASSERT_EQ(OpenDefaultMessageStore(mail_.session(), store_.Put()), S_OK);
  }

  bool Opens(const std::string& path) {
    ComPtr<IMAPIFolder> folder;
    // A success code with a null folder counts as not opened.
    return SUCCEEDED(OpenFolder(store_.Get(), path, folder.Put())) && folder;
  }

  MailFixture mail_;
  // Declared after mail_, so it is released first, while the fixture still exists.
  ComPtr<IMsgStore> store_;
};

TEST_F(StorewickTest, OpensFoldersByPath) {
  ComPtr<IMAPIFolder> inbox;
  EXPECT_EQ(OpenInbox(store_.Get(), inbox.Put()), S_OK);
  for (const char* path : {"Mailbox", "Mailbox/Inbox", "Mailbox/Lists/dev", "Mailbox/Archive",
                           "mailbox/INBOX", "Mailbox/lists/Dev"}) {
    EXPECT_TRUE(Opens(path)) << path;
  }
  // Empty segments, a missing "Mailbox" root and ".." must each fail, not be normalised away.
  for (const char* path : {"", "/", "Mailbox/", "/Mailbox", "Mailbox//Inbox", "Mailbox/Nope",
                           "Inbox", "Mailbox/Inbox/..", "Mailbox/../Mailbox"}) {
    EXPECT_FALSE(Opens(path)) << path;
  }
}

TEST_F(StorewickTest, VerifyFolderPathCreatesWhatIsMissing) {
  EXPECT_TRUE(VerifyFolderPath(store_.Get(), "Mailbox/Inbox", false));
  // Must come before the creating call, since it shows that a lookup without create fails.
  EXPECT_FALSE(VerifyFolderPath(store_.Get(), "Mailbox/Corvane", false));
  EXPECT_TRUE(VerifyFolderPath(store_.Get(), "Mailbox/Corvane", true));
  EXPECT_TRUE(Opens("Mailbox/Corvane"));
  EXPECT_TRUE(std::filesystem::exists(mail_.FolderPath("Corvane") / "maildirfolder"));

  EXPECT_TRUE(VerifyFolderPath(store_.Get(), "Mailbox/Spam/Old", true));
  EXPECT_TRUE(std::filesystem::is_directory(mail_.FolderPath("Spam.Old") / "new"));

  // Names that could reach outside the Maildir name no folder, with or without create.
  for (const char* path : {"Mailbox/..", "Mailbox/.hidden", "Mailbox/a\nb", "Mailbox//x", ""}) {
    EXPECT_FALSE(VerifyFolderPath(store_.Get(), path, true)) << path;
  }
  EXPECT_FALSE(std::filesystem::exists(mail_.maildir().parent_path() / "cur"));
  // A zero byte would cut the name short: "Spam\0x" must not answer for "Spam".
  const std::string withZero("Mailbox/Held\0x", 14);
  // The explicit length 14 covers 12 characters, the zero byte and "x".
  EXPECT_FALSE(VerifyFolderPath(store_.Get(), withZero, true));
  EXPECT_FALSE(Opens("Mailbox/Held"));
}

// A folder whose directory another program named with a tab in it is that folder's path; one
// made for such a path is named as IMAP servers name it, and found again by the same path.
TEST_F(StorewickTest, AFolderNameWithATabIsFound) {
  mail_.MakeFolder("Work\tStuff");
  mail_.MakeFolder("Lists.Work\tStuff");
  for (const char* path :
       {"Mailbox/Work\tStuff", "Mailbox/work\tstuff", "Mailbox/Lists/Work\tStuff"}) {
    EXPECT_TRUE(Opens(path)) << path;
    EXPECT_TRUE(VerifyFolderPath(store_.Get(), path, false)) << path;
  }
  EXPECT_FALSE(Opens("Mailbox/Work Stuff"));

  EXPECT_TRUE(VerifyFolderPath(store_.Get(), "Mailbox/New\tFolder", true));
  EXPECT_TRUE(std::filesystem::is_directory(mail_.FolderPath("New&AAk-Folder") / "new"));
  EXPECT_TRUE(Opens("Mailbox/New\tFolder"));
}

// IMAP clients list only subscribed folders: what is made is subscribed, in the file's format.
TEST_F(StorewickTest, FoldersItMakesAreSubscribed) {
  const std::string subscriptions = (mail_.maildir() / "subscriptions").string();
  WriteTextFile(subscriptions, "Archive\n");  // the plain list
  EXPECT_TRUE(VerifyFolderPath(store_.Get(), "Mailbox/Archive", true));
  EXPECT_TRUE(VerifyFolderPath(store_.Get(), "Mailbox/Corvane/Old", true));
  // Repeating the call must not add a second line.
  EXPECT_TRUE(VerifyFolderPath(store_.Get(), "Mailbox/Corvane/Old", true));
  EXPECT_EQ(ReadTextFile(subscriptions), "Archive\nCorvane\nCorvane.Old\n");
}

TEST(Storewick, RefusesNullArguments) {
  ComPtr<IMsgStore> store;
  EXPECT_TRUE(FAILED(OpenDefaultMessageStore(nullptr, store.Put())));
  EXPECT_FALSE(VerifyFolderPath(nullptr, "Mailbox", true));
}

}  // namespace
