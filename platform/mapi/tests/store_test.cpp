// The store's folder tree, entry identifiers and folder creation, through the MAPI interfaces.
#include <gtest/gtest.h>

#include <map>

#include "entry_id.h"
#include "store_fixture.h"

namespace mapi {
namespace {

using mapi_test::BinaryProp;
using mapi_test::EntryBytes;
using mapi_test::EntrySize;
using mapi_test::LongProp;
using mapi_test::StringProp;
using Names = std::vector<std::string>;
namespace fs = std::filesystem;

// Each test lays out Maildir++ directories under a temporary path and checks what the store
// reports for them, or creates folders through the store and checks the directories that result.
// The first fixture makes its folders on disk before the test body runs; CreateFolderTest starts
// with the Inbox alone. Both work through the inherited `store_` and `maildir_`, which show the
// same mailbox from its two sides. Folders are reached by path or by entry identifier, and their
// properties are read back as optionals.
class FolderTreeTest : public mapi_test::StoreTest {
 protected:
  FolderTreeTest() {
    // These are names as they stand on disk, where a dot separates levels: "Lists.dev" is the
    // directory ".Lists.dev", and no directory ".Lists" exists. "&APw-" is modified UTF-7 for
    // U+00FC.
    for (const char* name : {"Sent", "Lists.dev", "Lists.users", "Entw&APw-rfe", "Archive"}) {
      maildir_.MakeFolder(name);
    }
  }

  // The folder names from `folder` up to the root, as a path walk does it.
  std::string PathOf(IMAPIFolder* folder) {
    std::string path;
    std::string id = *BinaryProp(folder, PR_ENTRYID);
    // The bound turns a loop among parent identifiers into a test failure instead of a hang.
    // "Mailbox/Lists/dev" takes four rounds: dev, Lists, Mailbox and the root.
    for (int depth = 0; depth < 10; ++depth) {
      ComPtr<IMAPIFolder> current = OpenFolder(id);
      const std::string parent = *BinaryProp(current.Get(), PR_PARENT_ENTRYID);
      ULONG same = 0;
      EXPECT_EQ(store_->CompareEntryIDs(
                    EntrySize(id), EntryBytes(id), EntrySize(parent),
                    const_cast<LPENTRYID>(reinterpret_cast<const BYTE*>(parent.data())), 0, &same),
                S_OK);
      // The root is recognised by being its own parent. Returning before its name is read keeps an
      // empty component out of the path.
      if (same) return path;
      const std::string name = StringProp(current.Get(), PR_DISPLAY_NAME).value_or("");
      // The walk goes upwards, so each name goes in front: "dev", "Lists/dev",
      // "Mailbox/Lists/dev".
      path = path.empty() ? name : name + "/" + path;
      id = parent;
    }
    ADD_FAILURE() << "no root above " << path;
    return path;
  }
};

TEST_F(FolderTreeTest, RootHoldsTheTopFolderWhichHoldsInboxAndMaildirFolders) {
  ComPtr<IMAPIFolder> root = Root();
  ASSERT_TRUE(root);
  EXPECT_EQ(StringProp(root.Get(), PR_DISPLAY_NAME), "");
  EXPECT_EQ(SubfolderNames(root.Get()), Names{"Mailbox"});

  ComPtr<IMAPIFolder> top = FolderAt("Mailbox");
  ASSERT_TRUE(top);
  // The Inbox comes first and the others follow by name, not in the order the fixture made them.
  // Names arrive decoded, as UTF-8.
  EXPECT_EQ(SubfolderNames(top.Get()),
            (Names{"Inbox", "Archive", "Entw\xC3\xBCrfe", "Lists", "Sent"}));
  EXPECT_EQ(SubfolderNames(FolderAt("Mailbox/Lists").Get()), (Names{"dev", "users"}));
  EXPECT_TRUE(SubfolderNames(FolderAt("Mailbox/Inbox").Get()).empty());
  EXPECT_TRUE(SubfolderNames(FolderAt("Mailbox/Lists/dev").Get()).empty());
}

TEST_F(FolderTreeTest, SubfolderFlagsAndParentsDescribeTheTree) {
  std::map<std::string, bool> hasSubfolders;
  for (const auto& row : Subfolders(FolderAt("Mailbox").Get())) {
    hasSubfolders[row.name] = row.hasSubfolders;
  }
  EXPECT_TRUE(hasSubfolders["Lists"]);
  EXPECT_FALSE(hasSubfolders["Inbox"]);
  EXPECT_FALSE(hasSubfolders["Sent"]);

  EXPECT_EQ(PathOf(FolderAt("Mailbox/Lists/dev").Get()), "Mailbox/Lists/dev");
  EXPECT_EQ(PathOf(FolderAt("Mailbox/Inbox").Get()), "Mailbox/Inbox");
  EXPECT_EQ(PathOf(FolderAt("Mailbox").Get()), "Mailbox");
  EXPECT_EQ(PathOf(Root().Get()), "");
  EXPECT_EQ(LongProp(Root().Get(), PR_OBJECT_TYPE), static_cast<LONG>(MAPI_FOLDER));
}

TEST_F(FolderTreeTest, ReceiveFolderIsTheInbox) {
  ULONG size = 0;
  LPENTRYID id = nullptr;
  ASSERT_EQ(store_->GetReceiveFolder(nullptr, 0, &size, &id, nullptr), S_OK);
  // The identifier is copied because its buffer belongs to the caller, who must release it with
  // MAPIFreeBuffer.
  std::string inbox(reinterpret_cast<char*>(id), size);
  MAPIFreeBuffer(id);
  EXPECT_EQ(inbox, *BinaryProp(FolderAt("Mailbox/Inbox").Get(), PR_ENTRYID));
  EXPECT_EQ(StringProp(OpenFolder(inbox).Get(), PR_DISPLAY_NAME), "Inbox");
}

TEST_F(FolderTreeTest, CompareEntryIdsTellsFoldersApart) {
  std::string inbox = *BinaryProp(FolderAt("Mailbox/Inbox").Get(), PR_ENTRYID);
  std::string sent = *BinaryProp(FolderAt("Mailbox/Sent").Get(), PR_ENTRYID);
  std::string sentAgain = *BinaryProp(FolderAt("Mailbox/Sent").Get(), PR_ENTRYID);
  // Starting from 2, a value the comparison does not give, shows that the call wrote its answer.
  // The 1 it leaves does the same for the unequal pair below.
  ULONG same = 2;
  ASSERT_EQ(store_->CompareEntryIDs(EntrySize(sent), EntryBytes(sent), EntrySize(sentAgain),
                                    EntryBytes(sentAgain), 0, &same),
            S_OK);
  EXPECT_EQ(same, 1u);
  ASSERT_EQ(store_->CompareEntryIDs(EntrySize(sent), EntryBytes(sent), EntrySize(inbox),
                                    EntryBytes(inbox), 0, &same),
            S_OK);
  EXPECT_EQ(same, 0u);
  // A malformed identifier is an error, not merely "different".
  std::string junk = "junk";
  EXPECT_EQ(store_->CompareEntryIDs(EntrySize(junk), EntryBytes(junk), EntrySize(inbox),
                                    EntryBytes(inbox), 0, &same),
            MAPI_E_INVALID_ENTRYID);
}

TEST_F(FolderTreeTest, OpenEntryRefusesForeignAndMissingFolders) {
  // `id` is taken by value because EntryBytes needs a string it may modify.
  const auto open = [&](std::string id) {
    ULONG type = 0;
    ComPtr<IUnknown> object;
    return store_->OpenEntry(EntrySize(id), EntryBytes(id), nullptr, 0, &type, object.Put());
  };
  EXPECT_EQ(open("junk"), MAPI_E_INVALID_ENTRYID);
  // This identifier is properly encoded, so the refusal must come from the path inside it.
  EXPECT_EQ(open(EncodeEntryId(EntryId::Folder("../../etc"))), MAPI_E_INVALID_ENTRYID);
  // The literal is split because a hex escape takes every hex digit after it: "\x01F" would be the
  // single byte 0x1F, not 0x01 followed by 'F'.
  std::string escape = std::string(
                           "\x01"
                           "F") +
                       "..";
  EXPECT_EQ(open(escape), MAPI_E_INVALID_ENTRYID);
  EXPECT_EQ(open(EncodeEntryId(EntryId::Folder("Nowhere"))), MAPI_E_NOT_FOUND);
  EXPECT_EQ(open(EncodeEntryId(EntryId::Folder("Lists"))), S_OK);  // implied by Lists.dev
  // The folder existed when the fixture was set up, so the answer has to follow the disk as it is
  // now.
  fs::remove_all(maildir_.FolderPath("Sent"));
  EXPECT_EQ(open(EncodeEntryId(EntryId::Folder("Sent"))), MAPI_E_NOT_FOUND);
}

TEST_F(FolderTreeTest, OpenEntryGivesTheRequestedInterface) {
  std::string id = EncodeEntryId(EntryId::Folder("Sent"));
  ULONG type = 0;
  ComPtr<IUnknown> object;
  ASSERT_EQ(store_->OpenEntry(EntrySize(id), EntryBytes(id), &IMAPIContainer::iid, 0, &type,
                              object.Put()),
            S_OK);
  EXPECT_EQ(type, MAPI_FOLDER);
  // The folder exists, so asking for a message interface gives a different error from a missing
  // folder.
  EXPECT_EQ(
      store_->OpenEntry(EntrySize(id), EntryBytes(id), &IMessage::iid, 0, &type, object.Put()),
      MAPI_E_INTERFACE_NOT_SUPPORTED);
}

TEST_F(FolderTreeTest, StoreDescribesItself) {
  EXPECT_EQ(StringProp(store_.Get(), PR_DISPLAY_NAME), "Mailbox");
  EXPECT_EQ(LongProp(store_.Get(), PR_OBJECT_TYPE), static_cast<LONG>(MAPI_STORE));
  ULONG count = 0;
  LPSPropValue values = nullptr;
  // A null tag array asks for all properties. S_OK also means that none of them came back as an
  // error value, so a property added to the store changes the count below.
  EXPECT_EQ(store_->GetProps(nullptr, 0, &count, &values), S_OK);
  EXPECT_EQ(count, 4u);
  MAPIFreeBuffer(values);
}

class CreateFolderTest : public mapi_test::StoreTest {
 protected:
  HRESULT Create(IMAPIFolder* parent, const char* name, ULONG flags,
                 ComPtr<IMAPIFolder>* created = nullptr) {
    ComPtr<IMAPIFolder> folder;
    // CreateFolder takes a mutable string, hence the copy. `name` must not be null here; the null
    // case calls CreateFolder directly.
    std::string copy = name;
    const HRESULT hr =
        parent->CreateFolder(FOLDER_GENERIC, copy.data(), nullptr, nullptr, flags, folder.Put());
    if (created != nullptr) *created = folder;
    return hr;
  }
};

TEST_F(CreateFolderTest, MakesMaildirPlusPlusDirectoriesWithEncodedNames) {
  ComPtr<IMAPIFolder> top = FolderAt("Mailbox");
  ComPtr<IMAPIFolder> projects;
  ASSERT_EQ(Create(top.Get(), "Projekte", 0, &projects), S_OK);
  EXPECT_EQ(StringProp(projects.Get(), PR_DISPLAY_NAME), "Projekte");
  ComPtr<IMAPIFolder> drafts;
  ASSERT_EQ(Create(projects.Get(), "Entw\xC3\xBCrfe & Ideen", 0, &drafts), S_OK);
  EXPECT_EQ(StringProp(drafts.Get(), PR_DISPLAY_NAME), "Entw\xC3\xBCrfe & Ideen");

  // Parent and child share one directory name, joined by a dot. A literal '&' is written "&-"
  // because '&' opens an encoded run; spaces stay as they are.
  const fs::path created = maildir_.path() / ".Projekte.Entw&APw-rfe &- Ideen";
  // MakeFolder never writes "maildirfolder", so finding it shows that the store made this folder.
  for (const char* part : {"cur", "new", "tmp", "maildirfolder"}) {
    EXPECT_TRUE(fs::exists(created / part)) << part;
  }
  EXPECT_EQ(SubfolderNames(FolderAt("Mailbox/Projekte").Get()), Names{"Entw\xC3\xBCrfe & Ideen"});
}

TEST_F(CreateFolderTest, ExistingFolderCollidesUnlessOpenIfExists) {
  maildir_.MakeFolder("Spam");
  ComPtr<IMAPIFolder> top = FolderAt("Mailbox");
  EXPECT_EQ(Create(top.Get(), "Spam", 0), MAPI_E_COLLISION);
  ComPtr<IMAPIFolder> spam;
  ASSERT_EQ(Create(top.Get(), "Spam", OPEN_IF_EXISTS, &spam), S_OK);
  // Equal identifiers show that the existing folder was opened, not a second one made.
  EXPECT_EQ(BinaryProp(spam.Get(), PR_ENTRYID),
            BinaryProp(FolderAt("Mailbox/Spam").Get(), PR_ENTRYID));

  // The Inbox's name is taken in any letter case, though no directory bears it.
  EXPECT_EQ(Create(top.Get(), "inbox", 0), MAPI_E_COLLISION);
  ComPtr<IMAPIFolder> inbox;
  ASSERT_EQ(Create(top.Get(), "Inbox", OPEN_IF_EXISTS, &inbox), S_OK);
  EXPECT_EQ(StringProp(inbox.Get(), PR_DISPLAY_NAME), "Inbox");
  // The Inbox is the Maildir's own top directory, so opening it must not leave a ".Inbox" beside
  // it.
  EXPECT_FALSE(fs::exists(maildir_.path() / ".Inbox"));
}

TEST_F(CreateFolderTest, ImpliedFolderBecomesReal) {
  maildir_.MakeFolder("Lists.dev");
  ComPtr<IMAPIFolder> lists;
  // "Lists" exists only through "Lists.dev" at this point, so the call has to create its directory
  // even though the folder can already be opened.
  ASSERT_EQ(Create(FolderAt("Mailbox").Get(), "Lists", OPEN_IF_EXISTS, &lists), S_OK);
  EXPECT_TRUE(fs::exists(maildir_.path() / ".Lists" / "maildirfolder"));
}

TEST_F(CreateFolderTest, RefusesNamesThatAreNotOneFolder) {
  ComPtr<IMAPIFolder> top = FolderAt("Mailbox");
  // A dot would add a level ("a.b" reads as b below a), and "\xC3" is a UTF-8 lead byte without
  // its continuation.
  for (const char* bad : {"", "a/b", "../escape", "a.b", ".hidden", "line\nbreak", "\xC3"}) {
    EXPECT_EQ(Create(top.Get(), bad, 0), MAPI_E_INVALID_PARAMETER) << bad;
  }
  ComPtr<IMAPIFolder> folder;
  EXPECT_EQ(top->CreateFolder(FOLDER_GENERIC, nullptr, nullptr, nullptr, 0, folder.Put()),
            MAPI_E_INVALID_PARAMETER);
  // A refused name must leave nothing behind: folder directories start with a dot, while the
  // Inbox's cur, new and tmp do not.
  for (const auto& entry : fs::directory_iterator(maildir_.path())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
  }
}

TEST_F(CreateFolderTest, RootAndInboxTakeNoFolders) {
  // The names are valid here, so the refusal concerns the parent and has its own result code.
  EXPECT_EQ(Create(Root().Get(), "Other", 0), MAPI_E_NO_SUPPORT);
  EXPECT_EQ(Create(FolderAt("Mailbox/Inbox").Get(), "Sub", 0), MAPI_E_NO_SUPPORT);
}

}  // namespace
}  // namespace mapi
