/*
 * Checks GetFolderPath, which turns a folder's entry ID into a path, against a real store from the
 * mail fixture. The helpers open a folder by path, read its ID and ask for the path back, so the
 * tests cover the round trip.
 */
#include "folder_path.h"

#include <gtest/gtest.h>

#include <string>

#include "storewick_binding.h"
#include "testing/mail_fixture.h"

namespace {

class FolderPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mail_.MakeFolder("Lists.dev");
    ASSERT_TRUE(storewick::IsBound());
    ASSERT_EQ(storewick::OpenDefaultMessageStore(mail_.session(), store_.Put()), S_OK);
  }

  // The path GetFolderPath gives for the folder that `open` opens.
  std::string PathOf(IMAPIFolder* folder) {
    LPSPropValue id = nullptr;
    EXPECT_EQ(HrGetOneProp(folder, PR_ENTRYID, &id), S_OK);
    std::string path;
    EXPECT_TRUE(GetFolderPath(store_.Get(), id->Value.bin.cb, id->Value.bin.lpb, path));
    // The property was allocated by MAPI, and the ID points into it, so it is freed only after the
    // path is made.
    MAPIFreeBuffer(id);
    return path;
  }

  std::string PathAt(const std::string& folderPath) {
    ComPtr<IMAPIFolder> folder;
    EXPECT_EQ(storewick::OpenFolder(store_.Get(), folderPath, folder.Put()), S_OK);
    return PathOf(folder.Get());
  }

  MailFixture mail_;
  ComPtr<IMsgStore> store_;
};

TEST_F(FolderPathTest, NamesFromBelowTheRootDown) {
  ComPtr<IMAPIFolder> inbox;
  ASSERT_EQ(storewick::OpenInbox(store_.Get(), inbox.Put()), S_OK);
  EXPECT_EQ(PathOf(inbox.Get()), "Mailbox/Inbox");
  EXPECT_EQ(PathAt("Mailbox"), "Mailbox");
  // Opening ignores case, but the path returned has the stored spelling. The fixture's "Lists.dev"
  // is two levels, Lists and dev.
  EXPECT_EQ(PathAt("mailbox/lists/dev"), "Mailbox/Lists/dev");
}

TEST_F(FolderPathTest, RootHasAnEmptyPathAndCallerTextIsKept) {
  ULONG type = 0;
  ComPtr<IUnknown> root;
  // An empty entry ID opens the store's root folder.
  ASSERT_EQ(store_->OpenEntry(0, nullptr, nullptr, MAPI_BEST_ACCESS, &type, root.Put()), S_OK);
  ComPtr<IMAPIFolder> folder;
  ASSERT_EQ(root.As(&folder), S_OK);
  EXPECT_EQ(PathOf(folder.Get()), "");

  std::string path = "prefix:";
  BYTE bogus[] = {0xFF, 0x00, 0x01};
  EXPECT_TRUE(GetFolderPath(store_.Get(), sizeof bogus, bogus, path));
  EXPECT_EQ(path, "prefix:");  // a folder that does not open ends the walk at once
}

}  // namespace
