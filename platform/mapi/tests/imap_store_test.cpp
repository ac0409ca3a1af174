// The IMAP store through MAPI against a real Dovecot: one server per fixture, shared by its
// cases, and a profile of its own for each case.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/imap/connection.h"
#include "platform/imap/password_command.h"
#include "platform/mapi.h"
#include "platform/mapi_profiles.h"
#include "imap_message_cache.h"
#include "imap_move_journal.h"
#include "test_maildir.h"
#include "testing/dovecot_server.h"
#include "testing/imap_proxy.h"
#include "testing/scoped_environment.h"
#include "testing/scoped_registry.h"

namespace {

using mapi_test::BinaryOf;
using mapi_test::EntryBytes;
using mapi_test::EntrySize;
using mapi_test::LongProp;
using mapi_test::StringProp;

std::string Mail(const std::string& subject) {
  return "From: a@example.org\r\nTo: b@example.org\r\nSubject: " + subject + "\r\n\r\nBody of " +
         subject + "\r\n";
}

template <const DovecotOptions& kOptions>
class StoreFixture : public ::testing::Test {
 public:
  // Without TLS, the store reaches the server through a proxy that can break its connection.
  static void SetUpTestSuite() {
    if (!DovecotServer::Installed()) return;
    server_ = new DovecotServer(kOptions);
    if (kOptions.without_tls) proxy_ = new ImapProxy(server_->imap_port());
  }
  static void TearDownTestSuite() {
    delete proxy_;
    proxy_ = nullptr;
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    if (server_ == nullptr) GTEST_SKIP() << "Dovecot is not installed";
    ASSERT_EQ(CreateImapProfile("test", Account()), S_OK);
    ASSERT_EQ(SetDefaultProfile("test"), S_OK);
  }

  static std::string Address(uint16_t port) {
    return std::string(kOptions.without_tls ? "imap://" : "imaps://") + server_->user() +
           "@127.0.0.1:" + std::to_string(port);
  }
  static uint16_t ServerPort() {
    return kOptions.without_tls ? server_->imap_port() : server_->imaps_port();
  }

  static MapiImapAccount Account(const std::string& password = server_->password()) {
    MapiImapAccount account;
    account.address = Address(proxy_ != nullptr ? proxy_->port() : ServerPort());
    account.passwordCommand = "printf '%s\\n' '" + password + "'";
    if (kOptions.without_tls) {
      account.insecurePlaintext = true;
    } else {
      account.caFile = server_->ca_file();
    }
    return account;
  }

  // A connection of the test's own, to look at the server as another client does (never
  // through the proxy).
  static std::unique_ptr<imap::Connection> Look() {
    imap::AccountOptions options;
    options.ca_file = kOptions.without_tls ? "" : server_->ca_file();
    options.insecure_plaintext = kOptions.without_tls;
    const imap::Account account = imap::ParseAccount("look", Address(ServerPort()), options);
    return imap::Connection::Open(account, server_->password());
  }

  ComPtr<IMsgStore> OpenStore() {
    HRESULT hr = MAPILogonEx(0, nullptr, nullptr, MAPI_EXTENDED | MAPI_NEW_SESSION, session_.Put());
    EXPECT_EQ(hr, S_OK) << MAPILogonFailureText();
    ComPtr<IMsgStore> store;
    if (FAILED(hr)) return store;
    ComPtr<IMAPITable> table;
    EXPECT_EQ(session_->GetMsgStoresTable(0, table.Put()), S_OK);
    RowSet rows;
    EXPECT_EQ(HrQueryAllRows(table.Get(), nullptr, nullptr, nullptr, 0, rows.Put()), S_OK);
    std::string id = BinaryOf(rows[0].lpProps[0]);
    EXPECT_EQ(session_->OpenMsgStore(0, EntrySize(id), EntryBytes(id), nullptr, 0, store.Put()),
              S_OK);
    return store;
  }

  // The display names and identifiers of the folders below `folder`.
  static std::vector<std::pair<std::string, std::string>> Children(IMAPIFolder* folder) {
    std::vector<std::pair<std::string, std::string>> children;
    ComPtr<IMAPITable> table;
    EXPECT_EQ(folder->GetHierarchyTable(0, table.Put()), S_OK);
    SizedSPropTagArray<2> columns{2, {PR_DISPLAY_NAME, PR_ENTRYID}};
    RowSet rows;
    EXPECT_EQ(HrQueryAllRows(table.Get(), AsPropTagArray(columns), nullptr, nullptr, 0, rows.Put()),
              S_OK);
    for (ULONG i = 0; i < rows.size(); ++i) {
      children.emplace_back(rows[i].lpProps[0].Value.lpszA, BinaryOf(rows[i].lpProps[1]));
    }
    return children;
  }

  // The folder at `path` below the root ("Mailbox/Junk").
  static ComPtr<IMAPIFolder> Folder(IMsgStore* store, const std::vector<std::string>& path) {
    ComPtr<IMAPIFolder> folder;
    ULONG type = 0;
    EXPECT_EQ(
        store->OpenEntry(0, nullptr, nullptr, 0, &type, reinterpret_cast<IUnknown**>(folder.Put())),
        S_OK);
    for (const std::string& name : path) {
      std::string id;
      for (auto& [display, entry] : Children(folder.Get())) {
        if (display == name) id = entry;
      }
      if (id.empty()) {
        ADD_FAILURE() << "no folder " << name;
        return {};
      }
      ComPtr<IMAPIFolder> child;
      EXPECT_EQ(store->OpenEntry(EntrySize(id), EntryBytes(id), nullptr, 0, &type,
                                 reinterpret_cast<IUnknown**>(child.Put())),
                S_OK);
      folder = std::move(child);
    }
    return folder;
  }

  // The entry identifiers of `folder`'s unread messages.
  static std::vector<std::string> Unread(IMAPIFolder* folder) {
    ComPtr<IMAPITable> table;
    EXPECT_EQ(folder->GetContentsTable(0, table.Put()), S_OK);
    SRestriction unread{};
    unread.rt = RES_BITMASK;
    unread.res.resBitMask = {BMR_EQZ, PR_MESSAGE_FLAGS, MSGFLAG_READ};
    EXPECT_EQ(table->Restrict(&unread, 0), S_OK);
    std::vector<std::string> ids;
    for (;;) {
      RowSet rows;
      EXPECT_EQ(table->QueryRows(2, 0, rows.Put()), S_OK);  // small batches, as a scan reads
      if (rows.size() == 0) break;
      for (ULONG i = 0; i < rows.size(); ++i) ids.push_back(BinaryOf(rows[i].lpProps[0]));
    }
    return ids;
  }

  static HRESULT Move(IMAPIFolder* from, std::string id, IMAPIFolder* to) {
    SBinary entry{EntrySize(id), reinterpret_cast<LPBYTE>(id.data())};
    ENTRYLIST list{1, &entry};
    return from->CopyMessages(&list, nullptr, to, 0, nullptr, MESSAGE_MOVE);
  }

  // The subjects in `mailbox`, each with whether it is \Seen.
  static std::vector<std::string> Contents(imap::Connection& look, const std::string& mailbox) {
    look.Examine(mailbox);
    const std::vector<uint32_t> uids = look.SearchAll();
    std::vector<std::string> contents;
    for (const imap::FetchedMessage& message : look.Fetch(uids, 4096)) {
      const std::size_t at = message.text.find("Subject: ");
      std::string subject = message.text.substr(at + 9, message.text.find('\r', at) - at - 9);
      if (message.HasFlag("\\Seen")) subject += " (seen)";
      if (message.HasFlag("$Label1")) subject += " (label)";
      contents.push_back(subject);
    }
    std::sort(contents.begin(), contents.end());
    return contents;
  }

  ~StoreFixture() override {
    if (session_) session_->Logoff(0, 0, 0);
  }

  static DovecotServer* server_;
  static ImapProxy* proxy_;
  ScopedRegistry registry_;
  // The cache of fetched messages, inside the test's directory.
  ScopedEnvironment cache_{"XDG_CACHE_HOME", registry_.dir().File("cache").c_str()};
  ScopedEnvironment state_{"XDG_STATE_HOME", registry_.dir().File("state").c_str()};
  ComPtr<IMAPISession> session_;
};
template <const DovecotOptions& kOptions>
DovecotServer* StoreFixture<kOptions>::server_ = nullptr;
template <const DovecotOptions& kOptions>
ImapProxy* StoreFixture<kOptions>::proxy_ = nullptr;

constexpr DovecotOptions kDefault{false, false, false};
constexpr DovecotOptions kDotSeparator{false, true, false};
constexpr DovecotOptions kWithoutMove{true, false, false};
using ImapStoreTest = StoreFixture<kDefault>;
using ImapDotSeparatorStoreTest = StoreFixture<kDotSeparator>;
using ImapWithoutMoveStoreTest = StoreFixture<kWithoutMove>;
constexpr DovecotOptions kThroughProxy{false, false, true};
constexpr DovecotOptions kThroughProxyWithoutMove{true, false, true};
using ImapDroppedConnectionTest = StoreFixture<kThroughProxy>;
using ImapWithoutMoveDroppedConnectionTest = StoreFixture<kThroughProxyWithoutMove>;

std::vector<std::string> Names(const std::vector<std::pair<std::string, std::string>>& children) {
  std::vector<std::string> names;
  for (const auto& child : children) names.push_back(child.first);
  return names;
}

// Unread "one" and "two", read "read", deleted "gone" in INBOX; empty Junk.
template <typename Fixture>
void MoveExactlyOnce(Fixture& test, const std::string& junk) {
  auto look = Fixture::Look();
  look->Append("INBOX", Mail("one"), {"$Label1"});
  look->Append("INBOX", Mail("two"));
  look->Append("INBOX", Mail("read"), {"\\Seen"});
  look->Append("INBOX", Mail("gone"), {"\\Deleted"});

  ComPtr<IMsgStore> store = test.OpenStore();
  ASSERT_TRUE(store);
  ComPtr<IMAPIFolder> inbox = Fixture::Folder(store.Get(), {"Mailbox", "Inbox"});
  ComPtr<IMAPIFolder> spam = Fixture::Folder(store.Get(), {"Mailbox", "Junk"});
  ASSERT_TRUE(inbox && spam);
  std::vector<std::string> unread = Fixture::Unread(inbox.Get());
  ASSERT_EQ(unread.size(), 2u) << "UNSEEN UNDELETED, from the server";
  std::vector<std::string> subjects;
  for (std::string& id : unread) {
    ComPtr<IMessage> message;
    ULONG type = 0;
    ASSERT_EQ(store->OpenEntry(EntrySize(id), EntryBytes(id), nullptr, 0, &type,
                               reinterpret_cast<IUnknown**>(message.Put())),
              S_OK);
    subjects.push_back(StringProp(message.Get(), PR_SUBJECT).value_or("?"));
    EXPECT_EQ(StringProp(message.Get(), PR_BODY).value_or("?").substr(0, 8), "Body of ");
    EXPECT_TRUE(StringProp(message.Get(), PR_TRANSPORT_MESSAGE_HEADERS));
  }
  EXPECT_EQ(subjects, (std::vector<std::string>{"one", "two"}));

  EXPECT_EQ(LongProp(spam.Get(), PR_CONTENT_COUNT), 0);
  EXPECT_EQ(Fixture::Move(inbox.Get(), unread[0], spam.Get()), S_OK);
  EXPECT_EQ(Fixture::Move(inbox.Get(), unread[0], spam.Get()), MAPI_E_NOT_FOUND) << "once only";
  EXPECT_EQ(LongProp(spam.Get(), PR_CONTENT_COUNT), 1) << "a folder's counts follow its own moves";
  // Read by another client after the scan saw it: it stays.
  look->Select("INBOX");
  const std::vector<uint32_t> two = look->SearchUnseenUndeleted();
  ASSERT_EQ(two.size(), 1u);
  look->AddFlags(two[0], {"\\Seen"});
  EXPECT_EQ(Fixture::Move(inbox.Get(), unread[1], spam.Get()), MAPI_E_NOT_FOUND);

  EXPECT_EQ(Fixture::Contents(*look, junk), (std::vector<std::string>{"one (label)"}))
      << "moved with its keyword, and never \\Seen";
  EXPECT_EQ(Fixture::Contents(*look, "INBOX"),
            (std::vector<std::string>{"gone", "read (seen)", "two (seen)"}))
      << "what others marked \\Deleted stays";
}

TEST_F(ImapStoreTest, PresentsTheAccountAsTheMaildirStoreDoes) {
  ComPtr<IMsgStore> store = OpenStore();
  ASSERT_TRUE(store);
  ComPtr<IMAPIFolder> root = Folder(store.Get(), {});
  EXPECT_EQ(Names(Children(root.Get())), (std::vector<std::string>{"Mailbox"}));
  ComPtr<IMAPIFolder> top = Folder(store.Get(), {"Mailbox"});
  EXPECT_EQ(Names(Children(top.Get())), (std::vector<std::string>{"Inbox", "Junk"}));
  ComPtr<IMAPIFolder> junk = Folder(store.Get(), {"Mailbox", "Junk"});
  EXPECT_EQ(StringProp(junk.Get(), PR_FOLDER_SPECIAL_USE), "\\Junk");

  ULONG size = 0;
  LPENTRYID inboxId = nullptr;
  ASSERT_EQ(store->GetReceiveFolder(nullptr, 0, &size, &inboxId, nullptr), S_OK);
  ComPtr<IMAPIFolder> inbox;
  ULONG type = 0;
  ASSERT_EQ(
      store->OpenEntry(size, inboxId, nullptr, 0, &type, reinterpret_cast<IUnknown**>(inbox.Put())),
      S_OK);
  MAPIFreeBuffer(inboxId);
  EXPECT_EQ(StringProp(inbox.Get(), PR_DISPLAY_NAME), "Inbox");

  ComPtr<IMAPIFolder> filed;
  char name[] = "Filed";
  ASSERT_EQ(top->CreateFolder(FOLDER_GENERIC, name, nullptr, nullptr, 0, filed.Put()), S_OK);
  EXPECT_EQ(top->CreateFolder(FOLDER_GENERIC, name, nullptr, nullptr, 0, filed.Put()),
            MAPI_E_COLLISION);
  std::vector<std::string> subscribed;
  for (const imap::Mailbox& mailbox : Look()->ListSubscribed()) subscribed.push_back(mailbox.name);
  EXPECT_NE(std::find(subscribed.begin(), subscribed.end(), "Filed"), subscribed.end());
}

TEST_F(ImapStoreTest, MovesExactlyTheMessagesSeenUnreadAndNeverSetsSeen) {
  MoveExactlyOnce(*this, "Junk");
}

TEST_F(ImapStoreTest, AnIdentifierOfAnotherUidValidityIsNotFound) {
  auto look = Look();
  look->CreateAndSubscribe("Stale");
  look->Append("Stale", Mail("stale"));
  ComPtr<IMsgStore> store = OpenStore();
  ComPtr<IMAPIFolder> stale = Folder(store.Get(), {"Mailbox", "Stale"});
  std::vector<std::string> ids = Unread(stale.Get());
  ASSERT_EQ(ids.size(), 1u);
  std::string other = ids[0];
  other[3] = other[3] == '0' ? '1' : '0';  // the UIDVALIDITY's first digit
  ComPtr<IUnknown> object;
  ULONG type = 0;
  EXPECT_EQ(store->OpenEntry(EntrySize(other), EntryBytes(other), nullptr, 0, &type, object.Put()),
            MAPI_E_NOT_FOUND);
  EXPECT_EQ(
      store->OpenEntry(EntrySize(ids[0]), EntryBytes(ids[0]), nullptr, 0, &type, object.Put()),
      S_OK);
}

// What a watch compares to tell that a folder changed: the count and the next UID of one
// STATUS, the next UID growing with each arrival and staying when a message leaves.
TEST_F(ImapStoreTest, AFolderGivesItsCountAndNextUidFromTheServer) {
  auto look = Look();
  look->CreateAndSubscribe("Counted");
  look->Append("Counted", Mail("first"));
  ComPtr<IMsgStore> store = OpenStore();
  const auto countAndNext = [&] {
    ComPtr<IMAPIFolder> counted = Folder(store.Get(), {"Mailbox", "Counted"});
    return std::pair(LongProp(counted.Get(), PR_CONTENT_COUNT),
                     LongProp(counted.Get(), PR_FOLDER_NEXT_UID));
  };
  const imap::MailboxStatus status = look->Status("Counted");
  EXPECT_EQ(countAndNext(),
            std::pair(std::optional<LONG>(1), std::optional<LONG>(status.uid_next)));
  look->Append("Counted", Mail("second"));
  EXPECT_EQ(countAndNext(),
            std::pair(std::optional<LONG>(2), std::optional<LONG>(status.uid_next + 1)));
  look->Select("Counted");
  look->ExpungeOne(look->SearchAll().front());
  EXPECT_EQ(countAndNext(),
            std::pair(std::optional<LONG>(1), std::optional<LONG>(status.uid_next + 1)));
}

// The mailbox a table read selects is answered from the session's own view until a NOOP lets
// the server tell what other clients changed: its counts must follow them all the same.
TEST_F(ImapStoreTest, TheSelectedFolderCountsWhatOtherClientsChanged) {
  auto look = Look();
  look->CreateAndSubscribe("Selected");
  look->Append("Selected", Mail("first"));
  look->Append("Selected", Mail("second"));
  ComPtr<IMsgStore> store = OpenStore();
  const auto counts = [&] {
    ComPtr<IMAPIFolder> folder = Folder(store.Get(), {"Mailbox", "Selected"});
    return std::pair(LongProp(folder.Get(), PR_CONTENT_COUNT),
                     LongProp(folder.Get(), PR_CONTENT_UNREAD));
  };
  ComPtr<IMAPIFolder> selected = Folder(store.Get(), {"Mailbox", "Selected"});
  ASSERT_EQ(Unread(selected.Get()).size(), 2u);  // the store's connection has it selected now
  EXPECT_EQ(counts(), std::pair(std::optional<LONG>(2), std::optional<LONG>(2)));
  look->Select("Selected");
  const std::vector<uint32_t> uids = look->SearchAll();
  look->AddFlags(uids[0], {"\\Seen"});
  EXPECT_EQ(counts(), std::pair(std::optional<LONG>(2), std::optional<LONG>(1)));
  look->ExpungeOne(uids[1]);
  EXPECT_EQ(counts(), std::pair(std::optional<LONG>(1), std::optional<LONG>(0)));
}

// A mail client's "mark unread" clears \Seen, "mark read" sets it, on the server.
TEST_F(ImapStoreTest, AMessagesReadFlagIsSetAndClearedOnTheServer) {
  auto look = Look();
  look->CreateAndSubscribe("Flagged");
  look->Append("Flagged", Mail("flagged"), {"\\Seen"});
  ComPtr<IMsgStore> store = OpenStore();
  ComPtr<IMAPIFolder> folder = Folder(store.Get(), {"Mailbox", "Flagged"});
  ComPtr<IMAPITable> table;
  ASSERT_EQ(folder->GetContentsTable(0, table.Put()), S_OK);
  RowSet rows;
  ASSERT_EQ(HrQueryAllRows(table.Get(), nullptr, nullptr, nullptr, 0, rows.Put()), S_OK);
  ASSERT_EQ(rows.size(), 1u);
  std::string id = BinaryOf(rows[0].lpProps[0]);
  ComPtr<IMessage> message;
  ULONG type = 0;
  ASSERT_EQ(store->OpenEntry(EntrySize(id), EntryBytes(id), nullptr, 0, &type,
                             reinterpret_cast<IUnknown**>(message.Put())),
            S_OK);
  EXPECT_EQ(message->SetReadFlag(CLEAR_READ_FLAG), S_OK);
  EXPECT_EQ(Contents(*look, "Flagged"), (std::vector<std::string>{"flagged"}));
  EXPECT_EQ(message->SetReadFlag(0), S_OK);
  EXPECT_EQ(Contents(*look, "Flagged"), (std::vector<std::string>{"flagged (seen)"}));
}

TEST_F(ImapStoreTest, AWrongPasswordOrCertificateFailsTheLogonInOneSentence) {
  struct Case {
    const char* what;
    MapiImapAccount account;
    const char* says;
  };
  MapiImapAccount otherCa = Account();
  otherCa.caFile = server_->other_ca_file();
  const Case cases[] = {
      {"wrong password", Account("wrong"), "user name or password"},
      {"unrelated CA", otherCa, server_->fingerprint().c_str()},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(CreateImapProfile("test", c.account), S_OK);
    ComPtr<IMAPISession> session;
    EXPECT_EQ(MAPILogonEx(0, nullptr, nullptr, MAPI_EXTENDED | MAPI_NEW_SESSION, session.Put()),
              MAPI_E_LOGON_FAILED)
        << c.what;
    const std::string sentence = MAPILogonFailureText();
    EXPECT_NE(sentence.find("\"test\""), std::string::npos) << c.what << ": " << sentence;
    EXPECT_NE(sentence.find(c.says), std::string::npos) << c.what << ": " << sentence;
    EXPECT_EQ(sentence.find('\n'), std::string::npos) << c.what;
    EXPECT_EQ(sentence.find("wrong"), std::string::npos) << "never the password";
  }
}

// A second read takes a message's text from the cache, which removing the profile removes.
TEST_F(ImapStoreTest, KeepsFetchedTextsForTheNextReadAndDropsThemWithTheProfile) {
  auto look = Look();
  look->CreateAndSubscribe("Cached");
  look->Append("Cached", Mail("kept"), {"\\Seen"});
  const auto subjects = [&] {
    ComPtr<IMsgStore> store = OpenStore();
    ComPtr<IMAPIFolder> folder = Folder(store.Get(), {"Mailbox", "Cached"});
    ComPtr<IMAPITable> table;
    EXPECT_EQ(folder->GetContentsTable(0, table.Put()), S_OK);
    SizedSPropTagArray<1> columns{1, {PR_SUBJECT}};
    RowSet rows;
    EXPECT_EQ(HrQueryAllRows(table.Get(), AsPropTagArray(columns), nullptr, nullptr, 0, rows.Put()),
              S_OK);
    std::vector<std::string> found;
    for (ULONG i = 0; i < rows.size(); ++i) found.emplace_back(rows[i].lpProps[0].Value.lpszA);
    session_->Logoff(0, 0, 0);
    session_.Reset();
    return found;
  };
  EXPECT_EQ(subjects(), std::vector<std::string>{"kept"});
  std::vector<std::filesystem::path> files;
  const std::filesystem::path cache = registry_.dir().File("cache");
  for (const auto& entry : std::filesystem::recursive_directory_iterator(cache)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
    if (entry.is_directory()) {
      EXPECT_EQ(std::filesystem::status(entry.path()).permissions() & std::filesystem::perms::all,
                std::filesystem::perms::owner_all)
          << entry.path();
    }
  }
  ASSERT_EQ(files.size(), 1u);
  // The same size, another subject: only a read from the cache gives it.
  std::string text = mapi_test::ReadFile(files[0]);
  text.replace(text.find("kept"), 4, "KEPT");
  mapi_test::WriteFile(files[0], text);
  EXPECT_EQ(subjects(), std::vector<std::string>{"KEPT"});

  ASSERT_EQ(DeleteProfile("test"), S_OK);
  EXPECT_FALSE(std::filesystem::exists(files[0].parent_path().parent_path().parent_path()));
}

// The cache keeps only what the server still holds: a read of a mailbox's table drops the text
// of a message expunged since and everything under another UIDVALIDITY, and a walk of the
// folders drops a mailbox no longer listed; the texts still there stay.
TEST_F(ImapStoreTest, DropsTheTextsOfMessagesGoneFromTheServer) {
  namespace fs = std::filesystem;
  auto look = Look();
  look->CreateAndSubscribe("Pruned");
  for (const char* subject : {"first", "second", "third"}) {
    look->Append("Pruned", Mail(subject), {"\\Seen"});
  }
  const auto read = [&] {
    ComPtr<IMsgStore> store = OpenStore();
    ComPtr<IMAPIFolder> folder = Folder(store.Get(), {"Mailbox", "Pruned"});
    ComPtr<IMAPITable> table;
    EXPECT_EQ(folder->GetContentsTable(0, table.Put()), S_OK);
    RowSet rows;
    EXPECT_EQ(HrQueryAllRows(table.Get(), nullptr, nullptr, nullptr, 0, rows.Put()), S_OK);
    session_->Logoff(0, 0, 0);
    session_.Reset();
  };
  const auto cached = [&] {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(registry_.dir().File("cache"))) {
      if (entry.is_regular_file()) files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
  };
  read();
  const std::vector<std::string> three = cached();
  ASSERT_EQ(three.size(), 3u);
  // Beside them: an older UIDVALIDITY of the mailbox, and a mailbox the server no longer has.
  const fs::path generation = fs::path(three[0]).parent_path();
  const fs::path mailbox = generation.parent_path();
  const fs::path older = mailbox / std::to_string(std::stoul(generation.filename().string()) - 1);
  const fs::path gone = mailbox.parent_path() / "476f6e65";  // "Gone"
  for (const fs::path& directory : {older, gone / "7"}) {
    fs::create_directories(directory);
    mapi_test::WriteFile((directory / "1").string(), Mail("stale"));
  }

  look->Select("Pruned");
  look->ExpungeOne(look->SearchAll()[1]);
  read();
  EXPECT_EQ(cached(), (std::vector<std::string>{three[0], three[2]}));
  EXPECT_FALSE(fs::exists(older));
  EXPECT_FALSE(fs::exists(gone)) << "a folder walk lists the mailboxes";
}

// Deleting a profile never forgets a move its journal holds unless asked to, and leaves the
// cache and the journal to another profile of the same account, whose logon settles them.
TEST_F(ImapStoreTest, DeletingAProfileKeepsAnUnsettledJournalAndWhatAnotherProfileShares) {
  namespace fs = std::filesystem;
  imap::AccountOptions options;
  const imap::Account account = imap::ParseAccount("test", Account().address, options);
  const std::string journal = mapi::ImapJournalDirectory(account);
  const fs::path cache = mapi::ImapCacheDirectory(account);
  fs::create_directories(cache);
  ASSERT_FALSE(mapi::RecordMove(journal, {"INBOX", 7, 1, "Junk", 1}).empty());
  EXPECT_EQ(PendingImapMoves("test"), 1u);

  ASSERT_EQ(CreateImapProfile("other", Account()), S_OK);
  EXPECT_EQ(PendingImapMoves("test"), 0u) << "the other profile's logon settles it";
  ASSERT_EQ(DeleteProfile("test", true), S_OK);
  EXPECT_TRUE(fs::exists(cache));
  EXPECT_EQ(PendingImapMoves("other"), 1u);

  ASSERT_EQ(CreateImapProfile("test", Account()), S_OK);
  ASSERT_EQ(DeleteProfile("other"), S_OK);
  ASSERT_EQ(DeleteProfile("test"), S_OK);
  EXPECT_FALSE(fs::exists(cache));
  EXPECT_EQ(mapi::PendingMoveCount(journal), 1u) << "an unsettled move is not thrown away unasked";

  ASSERT_EQ(CreateImapProfile("test", Account()), S_OK);
  ASSERT_EQ(DeleteProfile("test", true), S_OK);
  EXPECT_FALSE(fs::exists(journal));
}

TEST_F(ImapDotSeparatorStoreTest, ShowsTheNamespaceBelowInboxBesideIt) {
  ComPtr<IMsgStore> store = OpenStore();
  ComPtr<IMAPIFolder> top = Folder(store.Get(), {"Mailbox"});
  EXPECT_EQ(Names(Children(top.Get())), (std::vector<std::string>{"Inbox", "Junk"}));
  ComPtr<IMAPIFolder> filed;
  char name[] = "Filed";
  ASSERT_EQ(top->CreateFolder(FOLDER_GENERIC, name, nullptr, nullptr, 0, filed.Put()), S_OK);
  std::vector<std::string> subscribed;
  for (const imap::Mailbox& mailbox : Look()->ListSubscribed()) subscribed.push_back(mailbox.name);
  EXPECT_NE(std::find(subscribed.begin(), subscribed.end(), "INBOX.Filed"), subscribed.end());
  MoveExactlyOnce(*this, "INBOX.Junk");
}

TEST_F(ImapWithoutMoveStoreTest, MovesExactlyOnceByCopyStoreAndUidExpunge) {
  ASSERT_FALSE(Look()->HasCapability("MOVE"));
  MoveExactlyOnce(*this, "Junk");
}

// Moves a kill cut short, as the journal has them: one whose copy was made (UID COPY done,
// \Deleted and UID EXPUNGE not) is finished, one that never began is left where it is, and
// the journal is empty after the next logon.
TEST_F(ImapWithoutMoveStoreTest, TheNextLogonSettlesMovesCutShort) {
  auto look = Look();
  look->CreateAndSubscribe("Half");
  look->CreateAndSubscribe("HalfTarget");
  look->Append("Half", Mail("copied"), {"$Label1"});
  look->Append("Half", Mail("untouched"));
  const uint32_t targetUidNext = look->Status("HalfTarget").uid_next;
  look->Append("HalfTarget", Mail("copied"), {"$Label1"});  // what UID COPY made
  const imap::SelectedMailbox half = look->Select("Half");
  const std::vector<uint32_t> uids = look->SearchAll();
  ASSERT_EQ(uids.size(), 2u);

  imap::AccountOptions options;
  const std::string journal =
      mapi::ImapJournalDirectory(imap::ParseAccount("test", Account().address, options));
  ASSERT_FALSE(journal.empty());
  for (const uint32_t uid : uids) {
    ASSERT_FALSE(
        mapi::RecordMove(journal, {"Half", half.uid_validity, uid, "HalfTarget", targetUidNext})
            .empty());
  }
  ASSERT_TRUE(OpenStore());
  EXPECT_EQ(Contents(*look, "Half"), std::vector<std::string>{"untouched"});
  EXPECT_EQ(Contents(*look, "HalfTarget"), std::vector<std::string>{"copied (label)"});
  EXPECT_TRUE(std::filesystem::is_empty(journal));
}

// A scan cut short by a connection the proxy drops at `c.command`, then the next scan: every
// message ends in the target exactly once, none \Seen, and the journal is empty.
struct DropCase {
  const char* command;
  int nth;
  ProxyFault fault;
};

template <typename Fixture>
void ScanThroughDroppedConnections(Fixture& test, const std::vector<DropCase>& cases) {
  auto look = Fixture::Look();
  constexpr int kMessages = 6;
  int round = 0;
  for (const DropCase& c : cases) {
    const std::string what = std::string(c.command) + " #" + std::to_string(c.nth) +
                             (c.fault == ProxyFault::kDropBefore ? " before" : " after the answer");
    const std::string source = "From" + std::to_string(round);
    const std::string target = "To" + std::to_string(round++);
    look->CreateAndSubscribe(source);
    look->CreateAndSubscribe(target);
    std::vector<std::string> expected;
    for (int i = 0; i < kMessages; ++i) {
      const std::string subject = source + "-" + std::to_string(i);
      look->Append(source, Mail(subject));
      expected.push_back(subject);
    }
    std::sort(expected.begin(), expected.end());

    Fixture::proxy_->FailAt(c.command, c.fault, c.nth);
    // A scan as the add-in makes it: the unread rows, then a move of each; what fails is left.
    const auto scan = [&](bool mayFail) {
      ComPtr<IMsgStore> store = test.OpenStore();
      ASSERT_TRUE(store) << what;
      ComPtr<IMAPIFolder> from = Fixture::Folder(store.Get(), {"Mailbox", source});
      ComPtr<IMAPIFolder> to = Fixture::Folder(store.Get(), {"Mailbox", target});
      ASSERT_TRUE(from && to) << what;
      ComPtr<IMAPITable> table;
      SRestriction unread{};
      unread.rt = RES_BITMASK;
      unread.res.resBitMask = {BMR_EQZ, PR_MESSAGE_FLAGS, MSGFLAG_READ};
      std::vector<std::string> ids;
      HRESULT hr = from->GetContentsTable(0, table.Put());
      if (SUCCEEDED(hr)) hr = table->Restrict(&unread, 0);
      while (SUCCEEDED(hr)) {
        RowSet rows;
        hr = table->QueryRows(2, 0, rows.Put());
        if (FAILED(hr) || rows.size() == 0) break;
        for (ULONG i = 0; i < rows.size(); ++i) ids.push_back(BinaryOf(rows[i].lpProps[0]));
      }
      if (!mayFail) {
        EXPECT_EQ(hr, S_OK) << what;
      }
      for (const std::string& id : ids) {
        hr = Fixture::Move(from.Get(), id, to.Get());
        if (!mayFail) {
          EXPECT_EQ(hr, S_OK) << what;
        }
      }
      test.session_->Logoff(0, 0, 0);
      test.session_.Reset();
    };
    scan(true);
    EXPECT_TRUE(Fixture::proxy_->Failed()) << what << ": the scan never sent it";
    scan(false);
    EXPECT_EQ(Fixture::Contents(*look, source), std::vector<std::string>{}) << what;
    EXPECT_EQ(Fixture::Contents(*look, target), expected)
        << what << ": each exactly once, none \\Seen";
  }
  imap::AccountOptions options;
  options.insecure_plaintext = true;
  const std::string journal =
      mapi::ImapJournalDirectory(imap::ParseAccount("test", Fixture::Account().address, options));
  EXPECT_TRUE(!std::filesystem::exists(journal) || std::filesystem::is_empty(journal));
}

TEST_F(ImapDroppedConnectionTest, EveryMessageEndsExactlyOnceAfterADropInAScanOrAMove) {
  ScanThroughDroppedConnections(
      *this,
      {
          {"UID SEARCH", 1, ProxyFault::kDropBefore},
          {"UID FETCH", 1, ProxyFault::kDropBefore},  // the table's first batch
          {"UID FETCH", 2, ProxyFault::kDropAfterAnswer},
          {"UID FETCH", 5, ProxyFault::kDropBefore},  // the check just before a move
          {"UID MOVE", 1, ProxyFault::kDropBefore},
          {"UID MOVE", 3, ProxyFault::kDropAfterAnswer},  // moved, and the client never heard
      });
}

// Over a network each command costs a round trip: a table read of many rows is a bounded
// number of them, not one a row; opening each row, to read it and again to check it just
// before a move, costs none; and a second table of the same folder, whose texts the first
// kept, fetches only flags, for many reads at once.
TEST_F(ImapDroppedConnectionTest, ATableReadTakesAFewRoundTripsWhateverItsRowsAndOpeningThemNone) {
  constexpr int kMessages = 250;
  constexpr LONG kReadSize = 100;
  auto look = Look();
  look->CreateAndSubscribe("Many");
  for (int i = 0; i < kMessages; ++i) look->Append("Many", Mail("many " + std::to_string(i)));
  ComPtr<IMsgStore> store = OpenStore();
  ComPtr<IMAPIFolder> folder = Folder(store.Get(), {"Mailbox", "Many"});
  ASSERT_TRUE(folder);

  const auto read = [&](std::size_t* roundTrips) {
    ComPtr<IMAPITable> table;
    EXPECT_EQ(folder->GetContentsTable(0, table.Put()), S_OK);
    SizedSPropTagArray<1> columns{1, {PR_ENTRYID}};
    EXPECT_EQ(table->SetColumns(AsPropTagArray(columns), 0), S_OK);
    proxy_->Clear();
    std::vector<std::string> subjects;
    for (;;) {
      RowSet rows;
      EXPECT_EQ(table->QueryRows(kReadSize, 0, rows.Put()), S_OK);
      if (rows.size() == 0) break;
      for (ULONG i = 0; i < rows.size(); ++i) {
        std::string id = BinaryOf(rows[i].lpProps[0]);
        for (int open = 0; open < 2; ++open) {
          ComPtr<IMessage> message;
          ULONG type = 0;
          EXPECT_EQ(store->OpenEntry(EntrySize(id), EntryBytes(id), nullptr, 0, &type,
                                     reinterpret_cast<IUnknown**>(message.Put())),
                    S_OK);
          if (open == 0) subjects.push_back(StringProp(message.Get(), PR_SUBJECT).value_or("?"));
        }
      }
    }
    *roundTrips = proxy_->RoundTrips();
    return subjects;
  };
  std::vector<std::string> expected;
  for (int i = 0; i < kMessages; ++i) expected.push_back("many " + std::to_string(i));
  std::size_t first = 0, second = 0;
  EXPECT_EQ(read(&first), expected);
  EXPECT_EQ(first, 3u) << "one UID FETCH with the texts for each read of " << kReadSize;
  EXPECT_EQ(read(&second), expected);
  EXPECT_EQ(second, 1u) << "the flags of every row in one UID FETCH, the texts from the cache";
  EXPECT_EQ(Contents(*look, "Many").size(), static_cast<std::size_t>(kMessages));
  EXPECT_EQ(look->Status("Many").unseen, static_cast<uint32_t>(kMessages)) << "never \\Seen";
}

// A training as `corvane train` makes it: the counts of each training folder (each count asked
// on its own, each folder found by its path), then each folder's table counted, then read and
// every message opened. Run again with nothing new, it lists the mailboxes once, asks one
// STATUS a folder, and fetches flags alone: its round trips do not grow with the folders'
// paths, the properties asked or the messages.
TEST_F(ImapDroppedConnectionTest, ASecondTrainingListsOnceAndAsksEachFolderOnce) {
  auto look = Look();
  const std::vector<std::string> folders = {"TrainHam", "TrainSpam"};
  for (const std::string& name : folders) {
    look->CreateAndSubscribe(name);
    for (int i = 0; i < 30; ++i)
      look->Append(name, Mail(name + " " + std::to_string(i)), {"\\Seen"});
  }
  const auto train = [&] {
    ComPtr<IMsgStore> store = OpenStore();
    EXPECT_TRUE(store);
    if (!store) return std::size_t{0};
    for (const std::string& name : folders) {
      ComPtr<IMAPIFolder> folder = Folder(store.Get(), {"Mailbox", name});
      EXPECT_EQ(LongProp(folder.Get(), PR_CONTENT_COUNT), 30) << name;
      EXPECT_EQ(LongProp(folder.Get(), PR_CONTENT_UNREAD), 0) << name;
      EXPECT_TRUE(LongProp(folder.Get(), PR_FOLDER_NEXT_UID)) << name;
    }
    std::vector<ComPtr<IMAPITable>> tables;
    for (const std::string& name : folders) {
      ComPtr<IMAPIFolder> folder = Folder(store.Get(), {"Mailbox", name});
      ComPtr<IMAPITable> table;
      EXPECT_EQ(folder->GetContentsTable(0, table.Put()), S_OK);
      SizedSPropTagArray<1> columns{1, {PR_ENTRYID}};
      EXPECT_EQ(table->SetColumns(AsPropTagArray(columns), 0), S_OK);
      ULONG count = 0;
      EXPECT_EQ(table->GetRowCount(0, &count), S_OK);
      EXPECT_EQ(count, 30u) << name;
      tables.push_back(std::move(table));
    }
    std::size_t opened = 0;
    for (ComPtr<IMAPITable>& table : tables) {
      for (;;) {
        RowSet rows;
        EXPECT_EQ(table->QueryRows(8, 0, rows.Put()), S_OK);
        if (rows.size() == 0) break;
        for (ULONG i = 0; i < rows.size(); ++i) {
          std::string id = BinaryOf(rows[i].lpProps[0]);
          ComPtr<IMessage> message;
          ULONG type = 0;
          EXPECT_EQ(store->OpenEntry(EntrySize(id), EntryBytes(id), nullptr, 0, &type,
                                     reinterpret_cast<IUnknown**>(message.Put())),
                    S_OK);
          if (StringProp(message.Get(), PR_BODY).value_or("").starts_with("Body of ")) ++opened;
        }
      }
    }
    EXPECT_EQ(opened, 60u);
    const std::size_t roundTrips = proxy_->RoundTrips();
    tables.clear();
    session_->Logoff(0, 0, 0);
    session_.Reset();
    return roundTrips;
  };
  train();  // fills the cache
  proxy_->Clear();
  const std::size_t second = train();
  const std::vector<std::string> commands = proxy_->Commands();
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "LSUB"), 1);
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "STATUS"), 2) << "one for each folder";
  // The log-in (3), LSUB and LIST, a STATUS for each folder, and for each folder a SELECT and
  // UID SEARCH for its table, then a SELECT again and one UID FETCH of flags for its read.
  EXPECT_LE(second, 15u);
}

TEST_F(ImapWithoutMoveDroppedConnectionTest, EveryMessageEndsExactlyOnceAfterADropInAMove) {
  ASSERT_FALSE(Look()->HasCapability("MOVE"));
  ScanThroughDroppedConnections(
      *this,
      {
          {"UID COPY", 1, ProxyFault::kDropBefore},
          {"UID COPY", 2, ProxyFault::kDropAfterAnswer},  // copied, the original not yet deleted
          {"UID STORE", 1, ProxyFault::kDropAfterAnswer},
          {"UID EXPUNGE", 2, ProxyFault::kDropBefore},
          {"UID EXPUNGE", 1, ProxyFault::kDropAfterAnswer},
      });
}

}  // namespace
