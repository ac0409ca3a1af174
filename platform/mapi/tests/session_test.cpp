// Profiles in the registry, logon and sessions.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/mapi_profiles.h"
#include "platform/registry.h"
#include "platform/registry_testing.h"
#include "test_maildir.h"

namespace {

using mapi_test::StringProp;
using mapi_test::TestMaildir;
using Names = std::vector<std::string>;

// A fresh registry database and a Maildir for every test.
class ProfileTest : public testing::Test {
 protected:
  // The old value is copied into a string because setenv may invalidate what getenv returned. If
  // the variable was not set, savedRegistry_ stays empty, which lets the destructor tell "unset"
  // from "set to nothing". The reset makes the registry start over with this test's database.
  ProfileTest() : maildir_(dir_.path() / "Maildir") {
    if (const char* old = std::getenv("CORVANE_REGISTRY")) savedRegistry_ = old;
    ::setenv("CORVANE_REGISTRY", dir_.File("registry.db").c_str(), 1);
    RegResetForTesting();
  }
  // Puts the environment back as it was, so that later tests in the same process don't inherit a
  // path into this test's temporary directory.
  ~ProfileTest() override {
    RegResetForTesting();
    if (savedRegistry_) {
      ::setenv("CORVANE_REGISTRY", savedRegistry_->c_str(), 1);
    } else {
      ::unsetenv("CORVANE_REGISTRY");
    }
  }

  // A null `profile` is passed on as a null pointer, which is a different input from an empty
  // name. The name is copied because MAPILogonEx takes a non-const string. On failure the returned
  // pointer is empty and the code is found in `result`.
  static ComPtr<IMAPISession> Logon(const char* profile, ULONG flags, HRESULT* result = nullptr) {
    ComPtr<IMAPISession> session;
    std::string name = profile != nullptr ? profile : "";
    const HRESULT hr =
        MAPILogonEx(0, profile != nullptr ? name.data() : nullptr, nullptr, flags, session.Put());
    if (result != nullptr) *result = hr;
    return session;
  }

  // Goes the way a client does: reads the table of message stores, takes the entry identifier from
  // its row and opens that store. It relies on the table's default columns, with the identifier
  // first and the default-store flag third, and checks both tags before using the values.
  static ComPtr<IMsgStore> DefaultStore(IMAPISession* session) {
    ComPtr<IMAPITable> table;
    EXPECT_EQ(session->GetMsgStoresTable(0, table.Put()), S_OK);
    RowSet rows;
    EXPECT_EQ(HrQueryAllRows(table.Get(), nullptr, nullptr, nullptr, 0, rows.Put()), S_OK);
    EXPECT_EQ(rows.size(), 1u);
    const SPropValue* values = rows[0].lpProps;
    EXPECT_EQ(values[0].ulPropTag, PR_ENTRYID);
    EXPECT_EQ(values[2].ulPropTag, PR_DEFAULT_STORE);
    EXPECT_EQ(values[2].Value.b, 1);
    ComPtr<IMsgStore> store;
    EXPECT_EQ(session->OpenMsgStore(0, values[0].Value.bin.cb,
                                    reinterpret_cast<LPENTRYID>(values[0].Value.bin.lpb), nullptr,
                                    MAPI_BEST_ACCESS, store.Put()),
              S_OK);
    // The store keeps its own reference, so callers may release or log off the session and go on
    // using it.
    return store;
  }

  // Declared first because the constructor builds both maildir_ and the registry path from it.
  TempDir dir_;
  TestMaildir maildir_;
  // Holds no value when CORVANE_REGISTRY was not set before the test.
  std::optional<std::string> savedRegistry_;
};

TEST_F(ProfileTest, CreateListDefaultAndDelete) {
  EXPECT_TRUE(ListProfiles().empty());
  EXPECT_EQ(GetDefaultProfile(), std::nullopt);
  ASSERT_EQ(CreateProfile("Work", maildir_.path().string(), "Work Mail"), S_OK);
  ASSERT_EQ(CreateProfile("Home", "/home/someone/Maildir"), S_OK);
  // Profiles are listed in the order they were created, not by name: "Work" comes before "Home".
  EXPECT_EQ(ListProfiles(), (Names{"Work", "Home"}));

  EXPECT_EQ(SetDefaultProfile("nobody"), MAPI_E_NOT_FOUND);
  // The lookup ignores letter case, but the default is reported with the spelling the profile was
  // created with.
  ASSERT_EQ(SetDefaultProfile("work"), S_OK);
  EXPECT_EQ(GetDefaultProfile(), "Work");  // as the profile was created

  const std::optional<MapiProfile> work = ReadProfile("WORK");
  ASSERT_TRUE(work);
  EXPECT_EQ(work->maildir, maildir_.path().string());
  EXPECT_EQ(work->displayName, "Work Mail");
  EXPECT_EQ(work->maxPropertySize, kDefaultMaxPropertySize);
  // "Home" was created without a display name and gets the default one.
  EXPECT_EQ(ReadProfile("Home")->displayName, "Mailbox");

  // Deleting the default profile also clears the default, so no name is left pointing at a profile
  // that is gone.
  ASSERT_EQ(DeleteProfile("Work"), S_OK);
  EXPECT_EQ(ListProfiles(), Names{"Home"});
  EXPECT_EQ(GetDefaultProfile(), std::nullopt);
  EXPECT_EQ(ReadProfile("Work"), std::nullopt);
  EXPECT_EQ(DeleteProfile("Work"), MAPI_E_NOT_FOUND);
}

TEST_F(ProfileTest, RefusesBadNamesAndRelativeMaildirs) {
  // A profile name becomes a registry key, where a backslash separates levels: "a\b" would name a
  // key b below a.
  for (const char* bad : {"", "a\\b", "tab\tname"}) {
    EXPECT_EQ(CreateProfile(bad, "/m"), MAPI_E_INVALID_PARAMETER) << bad;
  }
  // A relative path would mean a different directory for each program, depending on where it was
  // started.
  EXPECT_EQ(CreateProfile("p", "relative/Maildir"), MAPI_E_INVALID_PARAMETER);
  EXPECT_EQ(CreateProfile("p", ""), MAPI_E_INVALID_PARAMETER);
  // A refused call must leave no half-made profile behind.
  EXPECT_TRUE(ListProfiles().empty());
}

// Goes past the profile functions to the raw registry values, because other programs may read and
// write them too.
TEST_F(ProfileTest, ValuesAreStoredAsStringsWithTheirZeroAndReadEitherWay) {
  ASSERT_EQ(CreateProfile("p", "/m", "Box"), S_OK);
  HKEY key = nullptr;
  const std::string path = std::string(kMapiProfilesKey) + "\\p";
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ | KEY_WRITE, &key),
            ERROR_SUCCESS);
  DWORD type = 0;
  BYTE data[16] = {};
  // In and out: the buffer's capacity before the call, the number of bytes stored after it.
  DWORD size = sizeof data;
  ASSERT_EQ(RegQueryValueEx(key, "Maildir", nullptr, &type, data, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, 3u);  // "/m" and its zero

  // Written by someone else without the zero, and a size limit.
  ASSERT_EQ(
      RegSetValueEx(key, "Display Name", 0, REG_SZ, reinterpret_cast<const BYTE*>("Other"), 5),
      ERROR_SUCCESS);
  // Numbers are stored as a REG_DWORD, that is as the four raw bytes of the DWORD, not as text.
  const DWORD limit = 4096;
  ASSERT_EQ(RegSetValueEx(key, "Max Property Size", 0, REG_DWORD,
                          reinterpret_cast<const BYTE*>(&limit), sizeof limit),
            ERROR_SUCCESS);
  RegCloseKey(key);
  // "Other" was written as five bytes without a terminator, so the reader must go by the stored
  // size and neither run past the end nor cut off the last letter.
  const std::optional<MapiProfile> profile = ReadProfile("p");
  ASSERT_TRUE(profile);
  EXPECT_EQ(profile->displayName, "Other");
  EXPECT_EQ(profile->maxPropertySize, 4096u);
}

// A Maildir profile is stored as it always was (no "Provider" value); an IMAP one names its
// provider and its account, never a password; either can become the other.
TEST_F(ProfileTest, NamesItsProviderAndKeepsMaildirProfilesAsTheyWere) {
  // Asks with no data buffer, which succeeds whenever the value exists, whatever its type or size.
  const auto hasValue = [](const char* profile, const char* value) {
    HKEY key = nullptr;
    const std::string path = std::string(kMapiProfilesKey) + "\\" + profile;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD size = 0;
    const bool has = RegQueryValueEx(key, value, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS;
    RegCloseKey(key);
    return has;
  };
  ASSERT_EQ(CreateProfile("Local", "/m"), S_OK);
  EXPECT_FALSE(hasValue("Local", "Provider"));
  EXPECT_EQ(ReadProfile("Local")->provider, MapiProvider::kMaildir);

  // The fields in order are the address, the password command, the CA file and the fingerprint, as
  // the checks below read them back, followed by a flag.
  MapiImapAccount account{"imaps://me@example.org", "pass show mail", "/etc/ca.pem", "AB:CD",
                          false};
  ASSERT_EQ(CreateImapProfile("Work", account, "Work mail"), S_OK);
  std::optional<MapiProfile> work = ReadProfile("Work");
  ASSERT_TRUE(work);
  EXPECT_EQ(work->provider, MapiProvider::kImap);
  EXPECT_EQ(work->imap.address, "imaps://me@example.org");
  EXPECT_EQ(work->imap.passwordCommand, "pass show mail");
  EXPECT_EQ(work->imap.caFile, "/etc/ca.pem");
  EXPECT_EQ(work->imap.fingerprint, "AB:CD");
  EXPECT_EQ(work->displayName, "Work mail");
  EXPECT_FALSE(hasValue("Work", "Password"));
  EXPECT_EQ(work->imap.oauth2TokenCommand, "");
  // An account may have a token command in place of a password command; the address is the other
  // field filled in here.
  MapiImapAccount withToken;
  withToken.address = "imaps://me@example.org";
  withToken.oauth2TokenCommand = "oauth2 token mail";
  ASSERT_EQ(CreateImapProfile("Token", withToken), S_OK);
  EXPECT_EQ(ReadProfile("Token")->imap.oauth2TokenCommand, "oauth2 token mail");

  // Creating a profile under an existing name replaces it instead of failing, and the provider
  // changes with it.
  ASSERT_EQ(CreateProfile("Work", "/srv/work"), S_OK);
  work = ReadProfile("Work");
  ASSERT_TRUE(work);
  EXPECT_EQ(work->provider, MapiProvider::kMaildir);
  EXPECT_EQ(work->maildir, "/srv/work");
  // The other direction: the Maildir value has to go, or the profile would still carry the path of
  // its former provider.
  ASSERT_EQ(CreateImapProfile("Local", account), S_OK);
  EXPECT_FALSE(hasValue("Local", "Maildir"));
  // An account without an address has nothing to connect to and is refused.
  EXPECT_EQ(CreateImapProfile("Empty", MapiImapAccount{}), MAPI_E_INVALID_PARAMETER);
}

TEST_F(ProfileTest, LogonWithoutANameUsesTheDefaultProfile) {
  maildir_.MakeFolder("Sent");
  ASSERT_EQ(CreateProfile("Main", maildir_.path().string(), "My Mail"), S_OK);
  ASSERT_EQ(SetDefaultProfile("Main"), S_OK);
  // Paired with MAPIUninitialize at the end of the test.
  ASSERT_EQ(MAPIInitialize(nullptr), S_OK);
  // The cast is needed because a braced list of nullptr and "" has no common type the loop could
  // deduce.
  for (const char* name : {static_cast<const char*>(nullptr), ""}) {
    HRESULT result = E_FAIL;
    // MAPI_NEW_SESSION gives each round a session of its own, so the second one can't pass by
    // sharing the first.
    ComPtr<IMAPISession> session =
        Logon(name, MAPI_EXTENDED | MAPI_NO_MAIL | MAPI_NEW_SESSION, &result);
    ASSERT_EQ(result, S_OK);
    ComPtr<IMsgStore> store = DefaultStore(session.Get());
    ASSERT_TRUE(store);
    // The display name travels from the profile through the session to the store's own property.
    EXPECT_EQ(StringProp(store.Get(), PR_DISPLAY_NAME), "My Mail");
    EXPECT_EQ(session->Logoff(0, 0, 0), S_OK);
  }
  MAPIUninitialize();
}

TEST_F(ProfileTest, LogonFailsWithoutAUsableProfile) {
  HRESULT result = S_OK;
  EXPECT_FALSE(Logon(nullptr, MAPI_EXTENDED, &result));  // no default profile
  EXPECT_EQ(result, MAPI_E_LOGON_FAILED);
  EXPECT_FALSE(Logon("Unknown", MAPI_EXTENDED, &result));
  EXPECT_EQ(result, MAPI_E_LOGON_FAILED);

  // Creating a profile does not look at the disk, so a missing directory shows up at logon.
  ASSERT_EQ(CreateProfile("Missing", (dir_.path() / "NoSuchMaildir").string()), S_OK);
  EXPECT_FALSE(Logon("Missing", MAPI_EXTENDED, &result));
  EXPECT_EQ(result, MAPI_E_LOGON_FAILED);

  // The directory exists but has none of a Maildir's subdirectories, so existence alone is not
  // enough for a logon.
  std::filesystem::create_directories(dir_.path() / "NotAMaildir");
  ASSERT_EQ(CreateProfile("NotAMaildir", (dir_.path() / "NotAMaildir").string()), S_OK);
  EXPECT_FALSE(Logon("NotAMaildir", MAPI_EXTENDED, &result));
  EXPECT_EQ(result, MAPI_E_LOGON_FAILED);

  // A profile can be made the default even if it can't be opened. The logon then fails; it doesn't
  // fall back to another profile.
  ASSERT_EQ(SetDefaultProfile("Missing"), S_OK);
  EXPECT_FALSE(Logon(nullptr, MAPI_EXTENDED, &result));
  EXPECT_EQ(result, MAPI_E_LOGON_FAILED);
}

// A shared session counts its logons, not its pointers. "Main", the add-in's and "main" make
// three, so three Logoff calls are needed before it ends, whichever pointer they are made through.
TEST_F(ProfileTest, LogonsShareALiveSessionUnlessANewOneIsAskedFor) {
  ASSERT_EQ(CreateProfile("Main", maildir_.path().string()), S_OK);
  ASSERT_EQ(SetDefaultProfile("Main"), S_OK);
  ComPtr<IMAPISession> client = Logon("Main", MAPI_EXTENDED);
  ASSERT_TRUE(client);
  ComPtr<IMAPISession> addIn = Logon(nullptr, MAPI_EXTENDED | MAPI_NO_MAIL);
  EXPECT_EQ(addIn.Get(), client.Get());
  // The temporary pointer is released at the end of this statement, but its logon still counts;
  // the first of the client's two logoffs below makes up for it.
  EXPECT_EQ(Logon("main", MAPI_EXTENDED).Get(), client.Get());  // names ignore letter case

  // The same profile with MAPI_NEW_SESSION gives a separate session, and logging off from it takes
  // nothing from the shared count.
  ComPtr<IMAPISession> browser =
      Logon("Main", MAPI_LOGON_UI | MAPI_NEW_SESSION | MAPI_EXTENDED | MAPI_NO_MAIL);
  ASSERT_TRUE(browser);
  EXPECT_NE(browser.Get(), client.Get());
  EXPECT_EQ(browser->Logoff(0, 0, 0), S_OK);

  // The add-in's logoff ends its own logon; the client's session goes on.
  EXPECT_EQ(addIn->Logoff(0, 0, 0), S_OK);
  ASSERT_TRUE(DefaultStore(client.Get()));
  EXPECT_EQ(client->Logoff(0, 0, 0), S_OK);  // logon of "main"
  EXPECT_EQ(client->Logoff(0, 0, 0), S_OK);  // the last logon: the session ends
  // The ended session's object is still alive because `client` refers to it, yet its calls must
  // now fail with MAPI_E_END_OF_SESSION.
  ComPtr<IMAPITable> table;
  EXPECT_EQ(client->GetMsgStoresTable(0, table.Put()), MAPI_E_END_OF_SESSION);
  EXPECT_EQ(client->Logoff(0, 0, 0), MAPI_E_END_OF_SESSION);

  // An ended session must not be handed out again. As `client` still holds the old object, the new
  // one can't have the same address, which makes the comparison reliable.
  ComPtr<IMAPISession> next = Logon("Main", MAPI_EXTENDED);
  ASSERT_TRUE(next);
  EXPECT_NE(next.Get(), client.Get());
  EXPECT_EQ(next->Logoff(0, 0, 0), S_OK);
}

TEST_F(ProfileTest, ReleasedSessionIsNotShared) {
  ASSERT_EQ(CreateProfile("Main", maildir_.path().string()), S_OK);
  // A raw pointer, so that the test decides exactly when the single reference is given up.
  IMAPISession* first = nullptr;
  ASSERT_EQ(MAPILogonEx(0, nullptr, nullptr, 0, &first), MAPI_E_LOGON_FAILED);  // no default yet
  std::string name = "Main";
  ASSERT_EQ(MAPILogonEx(0, name.data(), nullptr, 0, &first), S_OK);
  // This was the last reference, so the object is gone although its logon never ended. The next
  // logon must get a working session, not a pointer to the old one, which opening its store then
  // proves.
  first->Release();  // released without logging off
  ComPtr<IMAPISession> second = Logon("Main", 0);
  ASSERT_TRUE(second);
  ASSERT_TRUE(DefaultStore(second.Get()));
}

TEST_F(ProfileTest, StoreOutlivesItsSessionAndMaxPropertySizeApplies) {
  ASSERT_EQ(CreateProfile("Main", maildir_.path().string()), S_OK);
  HKEY key = nullptr;
  const std::string path = std::string(kMapiProfilesKey) + "\\Main";
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_WRITE, &key), ERROR_SUCCESS);
  // The limit has to be written before the logon below, whose store is to take it from the
  // profile.
  const DWORD limit = 32;
  ASSERT_EQ(RegSetValueEx(key, "Max Property Size", 0, REG_DWORD,
                          reinterpret_cast<const BYTE*>(&limit), sizeof limit),
            ERROR_SUCCESS);
  RegCloseKey(key);
  // "Subject: short" and its two newlines take 16 bytes, so a limit of 32 leaves room for 16 of
  // the 100 body letters.
  maildir_.Deliver("", "new", "1.a", "Subject: short\n\n" + std::string(100, 'b'));

  // Declared outside the block so that it survives the session, which is logged off and then
  // released at the closing brace.
  ComPtr<IMsgStore> store;
  {
    ComPtr<IMAPISession> session = Logon("Main", MAPI_NEW_SESSION);
    ASSERT_TRUE(session);
    store = DefaultStore(session.Get());
    EXPECT_EQ(session->Logoff(0, 0, 0), S_OK);
  }
  ULONG size = 0;
  LPENTRYID inboxId = nullptr;
  ASSERT_EQ(store->GetReceiveFolder(nullptr, 0, &size, &inboxId, nullptr), S_OK);
  ULONG type = 0;
  ComPtr<IUnknown> inbox;
  ASSERT_EQ(store->OpenEntry(size, inboxId, nullptr, 0, &type, inbox.Put()), S_OK);
  // GetReceiveFolder allocated the identifier for the caller. It is freed only after OpenEntry has
  // used it.
  MAPIFreeBuffer(inboxId);
  ComPtr<IMAPITable> table;
  ASSERT_EQ(static_cast<IMAPIFolder*>(inbox.Get())->GetContentsTable(0, table.Put()), S_OK);
  RowSet rows;
  ASSERT_EQ(table->QueryRows(1, 0, rows.Put()), S_OK);
  ASSERT_EQ(rows.size(), 1u);
  // A reference into the row set, so `rows` must live until the message has been opened.
  const SPropValue& id = rows[0].lpProps[0];
  ComPtr<IUnknown> message;
  ASSERT_EQ(store->OpenEntry(id.Value.bin.cb, reinterpret_cast<LPENTRYID>(id.Value.bin.lpb),
                             nullptr, 0, &type, message.Put()),
            S_OK);
  // Borrows the reference that `message` holds and must not be released separately.
  auto* prop = static_cast<IMessage*>(message.Get());
  EXPECT_EQ(StringProp(prop, PR_SUBJECT), "short");
  // Only the file's first 32 bytes are read.
  EXPECT_EQ(StringProp(prop, PR_BODY), std::string(16, 'b'));
}

TEST_F(ProfileTest, OpenMsgStoreRefusesOtherIdentifiers) {
  ASSERT_EQ(CreateProfile("Main", maildir_.path().string()), S_OK);
  ComPtr<IMAPISession> session = Logon("Main", MAPI_NEW_SESSION);
  ASSERT_TRUE(session);
  std::string junk = "junk";
  ComPtr<IMsgStore> store;
  EXPECT_EQ(
      session->OpenMsgStore(0, static_cast<ULONG>(junk.size()),
                            reinterpret_cast<LPENTRYID>(junk.data()), nullptr, 0, store.Put()),
      MAPI_E_INVALID_ENTRYID);
  // An empty identifier is refused as well; it does not stand for the default store.
  EXPECT_EQ(session->OpenMsgStore(0, 0, nullptr, nullptr, 0, store.Put()), MAPI_E_INVALID_ENTRYID);
  session->Logoff(0, 0, 0);
}

}  // namespace

namespace {

// A move killed after it claimed its message leaves it in the Inbox's tmp/; the next program
// that opens the store through a session puts it back before reading any table.
TEST_F(ProfileTest, OpeningTheStoreSettlesAMoveThatAKillLeftHalfDone) {
  // The files are laid out by hand as a killed move leaves them: the message in the Inbox's tmp/
  // under its claim name, which records that it came from new/ and was bound for .Spam, and a copy
  // in Spam's tmp/.
  ASSERT_EQ(CreateProfile("Main", maildir_.path().string()), S_OK);
  maildir_.MakeFolder("Spam");
  const std::string message = "Subject: claimed\n\nbody\n";
  maildir_.Deliver("", "tmp", "corvane-claim,new,.Spam,,1700000199.inbox.demo", message);
  maildir_.Deliver("Spam", "tmp", "corvane-copy,1700000199.inbox.demo", message);

  ComPtr<IMAPISession> session = Logon("Main", MAPI_NEW_SESSION);
  ASSERT_TRUE(session);
  ComPtr<IMsgStore> store = DefaultStore(session.Get());
  ASSERT_TRUE(store);
  // Although the copy was complete, it had not been placed, so the move is undone: the claimed
  // file gets its old name back and the copy is removed.
  EXPECT_EQ(maildir_.Files("", "new"), Names{"1700000199.inbox.demo"});
  EXPECT_EQ(maildir_.Files("", "tmp"), Names{});
  EXPECT_EQ(maildir_.Files("Spam", "tmp"), Names{});
  EXPECT_EQ(session->Logoff(0, 0, 0), S_OK);
}

}  // namespace
