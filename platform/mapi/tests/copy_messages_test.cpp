// IMAPIFolder::CopyMessages: moves and copies between folders of the store.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>

#include "entry_id.h"
#include "store_fixture.h"

namespace mapi {
namespace {

using mapi_test::ReadFile;
using Names = std::vector<std::string>;
namespace fs = std::filesystem;

// Each test starts with an empty Inbox and an empty Spam folder, both opened from the same store.
class CopyMessagesTest : public mapi_test::StoreTest {
 protected:
  // Spam is made on disk before it is looked up in the store by its path.
  CopyMessagesTest() {
    maildir_.MakeFolder("Spam");
    inbox_ = FolderAt("Mailbox/Inbox");
    spam_ = FolderAt("Mailbox/Spam");
  }

  // Builds an identifier without listing a folder, so that a test can name a file that does not
  // exist or one that lies in another folder.
  static std::string Id(const std::string& folder, MessageDirectory directory,
                        const std::string& name) {
    return EncodeEntryId(EntryId::Message(folder, MessageFile{directory, name}));
  }

  // Moves or copies one message: MESSAGE_MOVE in `flags` moves it and 0 copies it. `id` is taken
  // by value because the entry needs writable bytes that last until the call returns.
  static HRESULT Transfer(IMAPIFolder* from, std::string id, IUnknown* to, ULONG flags) {
    SBinary entry{static_cast<ULONG>(id.size()), reinterpret_cast<LPBYTE>(id.data())};
    ENTRYLIST list{1, &entry};
    return from->CopyMessages(&list, nullptr, to, 0, nullptr, flags);
  }

  ComPtr<IMAPIFolder> inbox_;
  ComPtr<IMAPIFolder> spam_;
};

// The subdirectory and the flags in the file name carry the state, so both must be the same after
// the move: a file from new/ arrives in new/, and "200.read:2,RS" keeps its whole name.
TEST_F(CopyMessagesTest, MoveKeepsUnreadMessagesUnreadAndFlagsAsTheyWere) {
  maildir_.Deliver("", "new", "100.unread");
  maildir_.Deliver("", "cur", "200.read:2,RS");
  for (const std::string& id : MessageIds(inbox_.Get())) {
    ASSERT_EQ(Transfer(inbox_.Get(), id, spam_.Get(), MESSAGE_MOVE), S_OK);
  }
  EXPECT_EQ(maildir_.Files("Spam", "new"), Names{"100.unread"});
  EXPECT_EQ(maildir_.Files("Spam", "cur"), Names{"200.read:2,RS"});
  EXPECT_TRUE(MessageIds(inbox_.Get()).empty());
  EXPECT_EQ(MessageIds(spam_.Get()).size(), 2u);
}

// What a scan does: it checks a message (opened from the table's identifier) and then moves
// it with the identifier that the check read. When another program renames the file between
// the two (an IMAP client sets a flag), the move leaves the message where it is.
TEST_F(CopyMessagesTest, MoveTakesOnlyTheFileAsTheCheckSawIt) {
  struct Case {
    const char* what;
    const char* subdirectory;
    const char* name;
    const char* renamedTo;  // "cur/..." or "new/...", nothing when the file stays as it is
  };
  const Case cases[] = {
      {"marked read", "cur", "100.a:2,", "cur/100.a:2,S"},
      {"marked read and moved out of new/", "new", "100.a", "cur/100.a:2,S"},
      {"marked deleted", "cur", "100.a:2,", "cur/100.a:2,T"},
      {"seen by a client, still unread", "new", "100.a", "cur/100.a:2,"},
      {"flagged", "cur", "100.a:2,S", "cur/100.a:2,FS"},
      {"left as it was", "cur", "100.a:2,", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    maildir_.Deliver("", c.subdirectory, c.name);
    // Takes the first message of the Inbox, so every case must remove its file at the end, or the
    // next case would check the wrong one.
    ComPtr<IMessage> message = OpenMessage(MessageIds(inbox_.Get()).at(0));
    ASSERT_TRUE(message);
    SizedSPropTagArray<2> tags{2, {PR_MESSAGE_FLAGS, PR_ENTRYID}};
    ULONG count = 0;
    LPSPropValue values = nullptr;
    ASSERT_EQ(message->GetProps(AsPropTagArray(tags), 0, &count, &values), S_OK);
    // The identifier is copied into a string of its own, because the property values are freed on
    // the next line.
    const std::string checked = mapi_test::BinaryOf(values[1]);
    MAPIFreeBuffer(values);

    fs::path now = maildir_.path() / c.subdirectory / c.name;
    if (c.renamedTo != nullptr) {
      fs::rename(now, maildir_.path() / c.renamedTo);
      // `now` follows the file, so that the checks and the removal below work on the name it
      // really has.
      now = maildir_.path() / c.renamedTo;
    }
    const HRESULT moved = Transfer(inbox_.Get(), checked, spam_.Get(), MESSAGE_MOVE);
    // A refused move changes nothing: the file keeps the name the other program gave it and Spam
    // stays empty. Even the rename to "cur/100.a:2,", which leaves the message unread, is enough
    // to refuse it.
    if (c.renamedTo != nullptr) {
      EXPECT_EQ(moved, MAPI_E_NOT_FOUND);
      EXPECT_TRUE(fs::exists(now));
      EXPECT_TRUE(MessageIds(spam_.Get()).empty());
      fs::remove(now);
    } else {
      EXPECT_EQ(moved, S_OK);
      EXPECT_TRUE(MessageIds(inbox_.Get()).empty());
      EXPECT_EQ(maildir_.Files("Spam", c.subdirectory), Names{c.name});
      fs::remove(maildir_.FolderPath("Spam") / c.subdirectory / c.name);
    }
  }
}

// The identifier names new/100.a, but the file is now cur/100.a:2,S. A copy still finds it by its
// unique name, "100.a", whereas a move with the same outdated identifier gives MAPI_E_NOT_FOUND.
TEST_F(CopyMessagesTest, CopyFindsAMessageRenamedSinceItWasListed) {
  maildir_.Deliver("", "new", "100.a");
  const std::string id = MessageIds(inbox_.Get()).at(0);
  fs::rename(maildir_.path() / "new" / "100.a", maildir_.path() / "cur" / "100.a:2,S");
  ASSERT_EQ(Transfer(inbox_.Get(), id, spam_.Get(), 0), S_OK);
  EXPECT_EQ(maildir_.Files("Spam", "cur").size(), 1u);
  EXPECT_EQ(maildir_.Files("", "cur"), Names{"100.a:2,S"});
}

// Both folders hold a file of exactly the same name. The move must succeed and keep both messages,
// so the one that arrives gets another name.
TEST_F(CopyMessagesTest, NameCollisionNeverOverwrites) {
  maildir_.Deliver("", "cur", "100.a:2,S", "from the inbox");
  maildir_.Deliver("Spam", "cur", "100.a:2,S", "already in spam");
  ASSERT_EQ(Transfer(inbox_.Get(), Id("", MessageDirectory::kCur, "100.a:2,S"), spam_.Get(),
                     MESSAGE_MOVE),
            S_OK);
  const Names files = maildir_.Files("Spam", "cur");
  ASSERT_EQ(files.size(), 2u);
  // The texts are compared rather than the names, because the test does not fix which new name is
  // chosen. Two different texts in two files show that neither replaced the other.
  std::set<std::string> contents;
  for (const std::string& name : files) {
    contents.insert(ReadFile((maildir_.FolderPath("Spam") / "cur" / name).string()));
  }
  EXPECT_EQ(contents, (std::set<std::string>{"from the inbox", "already in spam"}));
  EXPECT_TRUE(maildir_.Files("", "cur").empty());
}

// The copy stays unread in new/ but gets a unique name of its own, so the two messages can be told
// apart even if they later meet in one folder.
TEST_F(CopyMessagesTest, CopyLeavesTheOriginal) {
  maildir_.Deliver("", "new", "100.a");
  ASSERT_EQ(Transfer(inbox_.Get(), MessageIds(inbox_.Get()).at(0), spam_.Get(), 0), S_OK);
  EXPECT_EQ(maildir_.Files("", "new"), Names{"100.a"});
  ASSERT_EQ(maildir_.Files("Spam", "new").size(), 1u);
  EXPECT_NE(maildir_.Files("Spam", "new")[0], "100.a");
}

TEST_F(CopyMessagesTest, GoneOrForeignMessagesAreNotFound) {
  maildir_.Deliver("Spam", "new", "100.in-spam");
  EXPECT_EQ(
      Transfer(inbox_.Get(), Id("", MessageDirectory::kNew, "404.gone"), spam_.Get(), MESSAGE_MOVE),
      MAPI_E_NOT_FOUND);
  // A message of another folder is not this folder's to move.
  EXPECT_EQ(Transfer(inbox_.Get(), Id("Spam", MessageDirectory::kNew, "100.in-spam"), spam_.Get(),
                     MESSAGE_MOVE),
            MAPI_E_NOT_FOUND);
  // Bytes that are no identifier at all have a result code of their own, apart from a well-formed
  // identifier whose message is not there.
  EXPECT_EQ(Transfer(inbox_.Get(), "junk", spam_.Get(), MESSAGE_MOVE), MAPI_E_INVALID_ENTRYID);
  EXPECT_EQ(maildir_.Files("Spam", "new"), Names{"100.in-spam"});
}

// The missing message stands in the middle: the one after it is still moved, and the call as a
// whole reports MAPI_E_NOT_FOUND. A failure therefore does not mean that nothing was moved.
TEST_F(CopyMessagesTest, EveryEntryIsTriedAndTheFirstFailureReported) {
  maildir_.Deliver("", "new", "100.a");
  maildir_.Deliver("", "new", "300.c");
  std::string ids[] = {Id("", MessageDirectory::kNew, "100.a"),
                       Id("", MessageDirectory::kNew, "200.gone"),
                       Id("", MessageDirectory::kNew, "300.c")};
  SBinary entries[3];
  for (int i = 0; i < 3; ++i) {
    // The entries point into the strings of `ids`, which must stay unchanged until the call
    // returns.
    entries[i] = {static_cast<ULONG>(ids[i].size()), reinterpret_cast<LPBYTE>(ids[i].data())};
  }
  ENTRYLIST list{3, entries};
  EXPECT_EQ(inbox_->CopyMessages(&list, nullptr, spam_.Get(), 0, nullptr, MESSAGE_MOVE),
            MAPI_E_NOT_FOUND);
  EXPECT_EQ(maildir_.Files("Spam", "new"), (Names{"100.a", "300.c"}));
}

// The top folder holds no messages of its own, the store is not a folder, and the last call has no
// list. All three are refused before the message is touched, as the final check shows.
TEST_F(CopyMessagesTest, DestinationMustBeAFolderThatHoldsMessages) {
  maildir_.Deliver("", "new", "100.a");
  const std::string id = MessageIds(inbox_.Get()).at(0);
  EXPECT_EQ(Transfer(inbox_.Get(), id, FolderAt("Mailbox").Get(), MESSAGE_MOVE),
            MAPI_E_INVALID_PARAMETER);
  EXPECT_EQ(Transfer(inbox_.Get(), id, store_.Get(), MESSAGE_MOVE), MAPI_E_INVALID_PARAMETER);
  EXPECT_EQ(inbox_->CopyMessages(nullptr, nullptr, spam_.Get(), 0, nullptr, MESSAGE_MOVE),
            MAPI_E_INVALID_PARAMETER);
  EXPECT_EQ(maildir_.Files("", "new"), Names{"100.a"});
}

TEST_F(CopyMessagesTest, MoveIntoAFolderWithoutDirectoryMakesIt) {
  // Only the child "Lists.dev" gets a directory. "Lists" appears in the store as its parent, with
  // nothing on disk until the move needs it.
  maildir_.MakeFolder("Lists.dev");
  maildir_.Deliver("", "new", "100.a");
  ASSERT_EQ(Transfer(inbox_.Get(), MessageIds(inbox_.Get()).at(0), FolderAt("Mailbox/Lists").Get(),
                     MESSAGE_MOVE),
            S_OK);
  EXPECT_EQ(maildir_.Files("Lists", "new"), Names{"100.a"});
  // The marker file shows that a complete Maildir++ folder was made, not just the subdirectory for
  // the message.
  EXPECT_TRUE(fs::exists(maildir_.FolderPath("Lists") / "maildirfolder"));
}

// A rename cannot cross file systems, so this move has to carry the message's contents over and
// then remove the original.
TEST_F(CopyMessagesTest, MovesBetweenStoresOnDifferentFileSystems) {
  struct stat tmp;
  struct stat shm;
  // Equal device numbers would mean that both directories are on one file system, where the test
  // would prove nothing, so it is skipped.
  if (::stat(fs::temp_directory_path().c_str(), &tmp) != 0 || ::stat("/dev/shm", &shm) != 0 ||
      tmp.st_dev == shm.st_dev || ::access("/dev/shm", W_OK) != 0) {
    GTEST_SKIP() << "needs /dev/shm on another file system than the temporary directory";
  }
  TempDir elsewhere("/dev/shm");
  mapi_test::TestMaildir other(elsewhere.path() / "Maildir");
  other.MakeFolder("Archive");
  StoreSettings settings;
  settings.maildir = other.path().string();
  ComPtr<IMsgStore> otherStore;
  // The destination is a folder of a second store, opened over a Maildir of its own; the source
  // folder belongs to the fixture's store.
  ASSERT_EQ(OpenMaildirStore(settings, otherStore.Put()), S_OK);
  std::string archiveId = EncodeEntryId(EntryId::Folder("Archive"));
  ULONG type = 0;
  ComPtr<IUnknown> archive;
  ASSERT_EQ(otherStore->OpenEntry(mapi_test::EntrySize(archiveId), mapi_test::EntryBytes(archiveId),
                                  nullptr, 0, &type, archive.Put()),
            S_OK);

  maildir_.Deliver("", "cur", "100.a:2,S", "travelling");
  ASSERT_EQ(Transfer(inbox_.Get(), MessageIds(inbox_.Get()).at(0), archive.Get(), MESSAGE_MOVE),
            S_OK);
  EXPECT_EQ(other.Files("Archive", "cur"), Names{"100.a:2,S"});
  EXPECT_EQ(ReadFile((other.FolderPath("Archive") / "cur" / "100.a:2,S").string()), "travelling");
  // Nothing may stay behind in tmp/ once the message is in place, and the source must be gone as
  // well.
  EXPECT_TRUE(other.Files("Archive", "tmp").empty());
  EXPECT_TRUE(maildir_.Files("", "cur").empty());
}

}  // namespace
}  // namespace mapi

namespace mapi {
namespace {

// What the folder says about its last failed move.
std::string LastError(IMAPIFolder* folder, HRESULT result) {
  // Gives "" both when the call fails and when it succeeds without an error structure, so a test
  // can compare the text directly.
  LPMAPIERROR error = nullptr;
  if (FAILED(folder->GetLastError(result, 0, &error)) || error == nullptr) return "";
  // The text is copied before the structure that holds it is freed.
  std::string text = error->lpszError;
  MAPIFreeBuffer(error);
  return text;
}

TEST_F(CopyMessagesTest, AFailedMoveSaysWhyThroughGetLastError) {
  maildir_.Deliver("", "new", "100.a");
  // Spam's new/ is replaced by an ordinary file, so that the system refuses any path below it with
  // the error whose text is "Not a directory".
  fs::remove_all(maildir_.FolderPath("Spam") / "new");
  mapi_test::WriteFile((maildir_.FolderPath("Spam") / "new").string(), "");  // not a directory
  const HRESULT hr =
      Transfer(inbox_.Get(), Id("", MessageDirectory::kNew, "100.a"), spam_.Get(), MESSAGE_MOVE);
  EXPECT_TRUE(FAILED(hr));
  EXPECT_EQ(LastError(inbox_.Get(), hr), "Not a directory");
  // The text belongs to the result of the failed move; asking with another code gives nothing.
  EXPECT_EQ(LastError(inbox_.Get(), MAPI_E_NOT_FOUND), "");  // not the result it had
  EXPECT_EQ(maildir_.Files("", "new"), Names{"100.a"});
}

// A relative link is resolved from the directory it lies in, so a move can change what it leads
// to. Three links to the same message cover the cases: one that would break, one that still fits
// and one that is absolute.
TEST_F(CopyMessagesTest, ARelativeLinkThatWouldDangleIsNotMoved) {
  maildir_.MakeFolder("Archive");
  maildir_.MakeFolder("Lists");
  maildir_.Deliver("Archive", "cur", "1.original:2,S", "the text");
  fs::create_symlink("../.Archive/cur/1.original:2,S", maildir_.path() / "new" / "200.dangles");
  // From the new/ of Lists, "../.." is the Maildir itself, and it is the same from the new/ of
  // Spam, so this link survives the move.
  fs::create_symlink("../../.Archive/cur/1.original:2,S",
                     maildir_.FolderPath("Lists") / "new" / "201.leads-on");
  fs::create_symlink(maildir_.FolderPath("Archive") / "cur" / "1.original:2,S",
                     maildir_.path() / "new" / "202.absolute");
  // From the Inbox's new/, "../.Archive" is the Archive; from the spam folder's new/ it is not.
  const HRESULT hr = Transfer(inbox_.Get(), Id("", MessageDirectory::kNew, "200.dangles"),
                              spam_.Get(), MESSAGE_MOVE);
  EXPECT_TRUE(FAILED(hr));
  EXPECT_NE(LastError(inbox_.Get(), hr).find("symbolic link"), std::string::npos);
  // From one folder to another at the same depth the link leads to the same file.
  EXPECT_EQ(
      Transfer(FolderAt("Mailbox/Lists").Get(), Id("Lists", MessageDirectory::kNew, "201.leads-on"),
               spam_.Get(), MESSAGE_MOVE),
      S_OK);
  EXPECT_EQ(Transfer(inbox_.Get(), Id("", MessageDirectory::kNew, "202.absolute"), spam_.Get(),
                     MESSAGE_MOVE),
            S_OK);
  // Only the refused link is left in the Inbox, under its old name.
  EXPECT_EQ(maildir_.Files("", "new"), Names{"200.dangles"});
  // Reads through the moved link, which shows that it still reaches the original message.
  EXPECT_EQ(ReadFile((maildir_.FolderPath("Spam") / "new" / "201.leads-on").string()), "the text");
}

}  // namespace
}  // namespace mapi
