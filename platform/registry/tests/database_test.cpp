// The database behind the registry: where it lives, what survives a reopen, files that are
// not a registry, and several processes at once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>

#include "registry_fixture.h"

namespace registry_test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

using DatabaseTest = RegistryTest;

// Runs SQL on the database file with a connection of its own.
void RunSql(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  // EXPECT rather than ASSERT, which would return at once and leave the connection open.
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

fs::perms Permissions(const fs::path& path) {
  // The mask keeps the read, write and execute bits and drops the set-id and sticky bits, which a
  // directory may inherit and which would upset an exact comparison.
  return fs::status(path).permissions() & fs::perms::all;
}

TEST(DatabaseLocation, DefaultIsAPrivateDirectoryUnderXdgConfigHome) {
  TempDir home;
  const std::string config = home.File("config");
  ScopedEnvironment noFile("CORVANE_REGISTRY", nullptr);
  ScopedEnvironment xdg("XDG_CONFIG_HOME", config.c_str());
  // The reset comes after the environment is set, so the next call works out the location again.
  // The one at the end runs before the scoped variables and the directory go away, so nothing
  // later keeps using this file.
  RegResetForTesting();
  // An empty value on the hive itself is the smallest write, and a write is what makes the file.
  ASSERT_EQ(RegSetValueEx(HKEY_CURRENT_USER, "Where", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);
  EXPECT_TRUE(fs::is_regular_file(config + "/corvane/registry.db"));
  EXPECT_EQ(Permissions(config + "/corvane"), fs::perms::owner_all);
  RegResetForTesting();
}

TEST(DatabaseLocation, WithoutXdgConfigHomeItIsUnderHome) {
  // Unset, empty and relative values must all fall back to HOME, as the XDG rules accept absolute
  // paths only. The cast gives the list one element type, since a bare nullptr has a type of its
  // own.
  for (const char* xdg : {static_cast<const char*>(nullptr), "", "relative/config"}) {
    TempDir home;
    ScopedEnvironment noFile("CORVANE_REGISTRY", nullptr);
    ScopedEnvironment noXdg("XDG_CONFIG_HOME", xdg);
    ScopedEnvironment homeDirectory("HOME", home.path().c_str());
    RegResetForTesting();
    ASSERT_EQ(RegSetValueEx(HKEY_CURRENT_USER, "Where", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);
    EXPECT_TRUE(fs::is_regular_file(home.File(".config/corvane/registry.db")));
    EXPECT_EQ(Permissions(home.File(".config/corvane")), fs::perms::owner_all);
    RegResetForTesting();
  }
}

TEST_F(DatabaseTest, KeysAndValuesKeepTheirOrderAcrossReopening) {
  ScopedKey settings(Create(HKEY_CURRENT_USER, "Software\\Corvane\\Settings"));
  SetText(settings.Get(), "Zeta", "1");
  Set(settings.Get(), "Alpha", REG_DWORD, {2, 0, 0, 0});
  SetText(settings.Get(), nullptr, "default");
  MakeKey(HKEY_CURRENT_USER, "Software\\Corvane\\Profiles\\Work");
  MakeKey(HKEY_CURRENT_USER, "Software\\Corvane\\Profiles\\Home");
  // Differs from "Zeta" only in case, so it must replace that value's data while keeping its first
  // spelling and its place: the names stay "Zeta", "Alpha", "".
  SetText(settings.Get(), "ZETA", "replaced in place");
  settings.Close();
  const std::vector<std::string> before = Dump(HKEY_CURRENT_USER);

  // Without the reset the second dump could come from state still held in the process instead of
  // from the file.
  RegResetForTesting();
  EXPECT_EQ(Dump(HKEY_CURRENT_USER), before);
  ScopedKey reopened;
  // The path is in lower case, so this also shows that key names are found whatever their case
  // after a reopen.
  ASSERT_EQ(
      RegOpenKeyEx(HKEY_CURRENT_USER, "software\\corvane\\settings", 0, KEY_READ, reopened.Put()),
      ERROR_SUCCESS);
  EXPECT_THAT(ValueNames(reopened.Get()), ElementsAre("Zeta", "Alpha", ""));
}

TEST_F(DatabaseTest, UsesWriteAheadLoggingSoReadersPassAWriter) {
  ScopedKey key(Create(HKEY_CURRENT_USER, "Software"));
  SetText(key.Get(), "Value", "v");

  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(DatabasePath().c_str(), &other), SQLITE_OK);
  sqlite3_stmt* mode = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(other, "PRAGMA journal_mode", -1, &mode, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(mode), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)), "wal");
  // The column's text belongs to the statement, so it is compared before this. sqlite3_close in
  // turn refuses a connection that still has an open statement.
  sqlite3_finalize(mode);

  // Takes the write lock at once without changing anything, as a writer in another process would.
  // The two reads below must succeed while it is held.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_TRUE(Get(key.Get(), "Value").has_value());
  EXPECT_THAT(SubkeyNames(HKEY_CURRENT_USER), ElementsAre("Software"));
  sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(other);
}

// The names in the registry's directory with the size of each, to see that nothing was made,
// removed or written.
std::map<std::string, std::uintmax_t> FilesBeside(const fs::path& directory) {
  std::map<std::string, std::uintmax_t> files;
  for (const auto& entry : fs::directory_iterator(directory)) {
    // The key is the bare file name, so the log is found as "registry.db-wal".
    files[entry.path().filename().string()] = entry.file_size();
  }
  return files;
}

// A process that only reads finds the log and its index that every writer leaves, makes and
// removes no file, and still sees what another connection has committed and not yet folded
// into the file; its first write works as ever.
TEST_F(DatabaseTest, AReaderMakesNoFileAndSeesWhatAnotherConnectionCommitted) {
  ScopedKey key(Create(HKEY_CURRENT_USER, "Software"));
  SetText(key.Get(), "Value", "first");
  key.Close();
  // Ends the connection that wrote, so what follows is done by one that has so far only read.
  RegResetForTesting();

  // Another process's connection commits a change and stays open, so the change is only in
  // the log.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(DatabasePath().c_str(), &other), SQLITE_OK);
  // Outside a transaction the statement commits by itself. The added char(0) is the NUL that
  // SetText stores too, so 'second' makes 7 bytes.
  ASSERT_EQ(sqlite3_exec(other,
                         "UPDATE reg_values SET data = CAST('second' || char(0) AS BLOB)"
                         " WHERE name = 'Value'",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  const auto before = FilesBeside(directory_.path());
  // Shows that the change really sits in the log; if it had already reached the main file, the
  // read below would prove nothing.
  ASSERT_GT(before.at("registry.db-wal"), 0u);

  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software", 0, KEY_READ, key.Put()), ERROR_SUCCESS);
  // The length is given because a view made from the literal alone would stop before the NUL.
  EXPECT_EQ(Get(key.Get(), "Value"), Bytes(std::string_view("second\0", 7)));
  // A second commit while the registry has the file open: the next read must start from the newest
  // state and not reuse the one before.
  ASSERT_EQ(sqlite3_exec(other,
                         "UPDATE reg_values SET data = CAST('third' || char(0) AS BLOB)"
                         " WHERE name = 'Value'",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  EXPECT_EQ(Get(key.Get(), "Value"), Bytes(std::string_view("third\0", 6)));
  sqlite3_close(other);
  key.Close();
  RegResetForTesting();
  // The number of files is compared and not their sizes, since closing may fold the log into the
  // main file.
  EXPECT_EQ(FilesBeside(directory_.path()).size(), before.size());

  // The same process now turns from reading to writing, on the connection that its reads opened.
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software", 0, KEY_READ | KEY_WRITE, key.Put()),
            ERROR_SUCCESS);
  EXPECT_EQ(Get(key.Get(), "Value"), Bytes(std::string_view("third\0", 6)));
  SetText(key.Get(), "Written", "after reading");
  key.Close();
  RegResetForTesting();
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software", 0, KEY_READ, key.Put()), ERROR_SUCCESS);
  EXPECT_THAT(ValueNames(key.Get()), ElementsAre("Value", "Written"));
}

// Reads taken together see the state committed when the first of them ran, however another
// connection commits meanwhile, until they end (the outermost of nested pairs) or this process
// writes; then the other's change is seen.
TEST_F(DatabaseTest, ReadsTakenTogetherSeeOneStateUntilTheyEndOrAWrite) {
  ScopedKey key(Create(HKEY_CURRENT_USER, "Software"));
  SetText(key.Get(), "Value", "first");
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(DatabasePath().c_str(), &other), SQLITE_OK);
  // Counts through the whole test and is never set back, so the three commits store "v1", "v2" and
  // "v3".
  int round = 0;
  // Another process's commit: the value becomes "v<round>".
  const auto otherCommits = [&] {
    const std::string sql = "UPDATE reg_values SET data = CAST('v" + std::to_string(++round) +
                            "' || char(0) AS BLOB) WHERE name = 'Value'";
    ASSERT_EQ(sqlite3_exec(other, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  };
  // Reads through the registry at each use, so that each expectation below shows the state visible
  // at that moment.
  const auto value = [&] { return Get(key.Get(), "Value"); };
  const auto text = [](const std::string& shown) {
    // One more than the size takes in the NUL that c_str() guarantees: "v1" gives 3 bytes.
    return Bytes(std::string_view(shown.c_str(), shown.size() + 1));
  };

  {
    // The object's lifetime is the span of the shared reads. The state is fixed by the first read
    // and not by the constructor, so a read has to come before the other connection commits.
    const RegReadTogether outer;
    EXPECT_EQ(value(), text("first"));
    otherCommits();
    {
      // An inner pair must join the outer one: if it started a state of its own, the read would
      // give "v1".
      const RegReadTogether inner;
      EXPECT_EQ(value(), text("first"));
    }
    EXPECT_EQ(value(), text("first")) << "the inner pair's end ended the outer";
  }
  // With the outer pair over, the commit made during it shows.
  EXPECT_EQ(value(), text("v1"));

  {
    const RegReadTogether together;
    EXPECT_EQ(value(), text("v1"));
    otherCommits();
    // SQLite does not let a read transaction turn into a write once another connection has
    // committed after its start. The shared state must therefore be given up here, and the reads
    // that follow see "v2".
    SetText(key.Get(), "Other", "written");
    EXPECT_EQ(value(), text("v2"));
    EXPECT_EQ(Get(key.Get(), "Other"), text("written"));
    // Commits "v3" after a read has fixed the new state, so it stays hidden until the block ends.
    otherCommits();
    EXPECT_EQ(value(), text("v2")) << "the reads after the write are taken together again";
  }
  EXPECT_EQ(value(), text("v3"));
  sqlite3_close(other);
}

// Opening a key that exists is a read even through RegCreateKeyEx; only making one waits for
// the other writer, and then fails with the lock named.
TEST_F(DatabaseTest, CreatingAKeyThatExistsWaitsForNoWriter) {
  MakeKey(HKEY_CURRENT_USER, "Software\\Corvane");
  // A short wait keeps the call that has to fail below from holding up the test.
  RegSetBusyTimeoutForTesting(50);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(DatabasePath().c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

  ScopedKey key;
  DWORD disposition = 0;
  // Asks for full access and still needs no lock: the rights are stored with the handle, while
  // finding the key is only a read.
  EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Corvane", 0, nullptr, 0, KEY_ALL_ACCESS,
                           nullptr, key.Put(), &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  // The key is missing, so after the read a write transaction is tried, and that one runs into the
  // lock.
  EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Corvane\\New", 0, nullptr, 0,
                           KEY_ALL_ACCESS, nullptr, key.Put(), nullptr),
            ERROR_CANTWRITE);
  // A failed call must leave a null handle, not the one from the successful call before.
  EXPECT_EQ(key.Get(), nullptr);
  EXPECT_THAT(RegLastDatabaseError(), HasSubstr("locked for too long"));

  sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  // The same call once the lock is gone: it succeeds and reports the key as new, so the failed
  // attempt left nothing behind.
  EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Corvane\\New", 0, nullptr, 0,
                           KEY_ALL_ACCESS, nullptr, key.Put(), &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
}

// Files that are not a registry database fail to open, say why, and stay exactly as they were.
TEST_F(DatabaseTest, AFileThatIsNotARegistryIsReportedAndLeftAlone) {
  // One kind of bad file: `make` writes it at the given path, `expected` is the code that each
  // call must return, and `cause` is a piece of the error message.
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
    LONG expected;
    const char* cause;
  };
  const auto makeRegistry = [](const std::string& path) {
    ScopedEnvironment file("CORVANE_REGISTRY", path.c_str());
    // The reset follows the change of environment, so the writes below go to `path` and not to the
    // fixture's own database.
    RegResetForTesting();
    ScopedKey key(Create(HKEY_CURRENT_USER, "Software\\Corvane"));
    // Enough values to spread the file over several pages, which the damaged pages case needs.
    for (int i = 0; i < 200; ++i) SetText(key.Get(), ("Value" + std::to_string(i)).c_str(), "data");
    key.Close();
    RegResetForTesting();  // the last connection folds the log into the file
  };
  const Case cases[] = {
      {"an empty file", [](const std::string& path) { WriteTextFile(path, ""); }, ERROR_BADDB,
       "it is empty"},
      {"an empty database",
       [](const std::string& path) { RunSql(path, "CREATE TABLE t(x); DROP TABLE t"); },
       ERROR_BADDB, "it is empty"},
      {"text", [](const std::string& path) { WriteTextFile(path, std::string(5000, 'x')); },
       ERROR_BADDB, "not a database"},
      {"a few bytes", [](const std::string& path) { WriteTextFile(path, "garbage"); }, ERROR_BADDB,
       "not a database"},
      {"a damaged header",
       [](const std::string& path) {
         // The true 16-byte signature followed by 8176 bytes of nonsense, 8192 in all. The length
         // 16 is given so that the NUL ending the signature is kept. The signature alone must not
         // be enough to pass.
         WriteTextFile(path, std::string("SQLite format 3\0", 16) + std::string(8176, '\xA5'));
       },
       ERROR_BADDB, "not a database"},
      {"another program's database",
       [](const std::string& path) { RunSql(path, "CREATE TABLE notes(text)"); }, ERROR_BADDB,
       "another program"},
      {"a newer registry",
       [&](const std::string& path) {
         makeRegistry(path);
         // SQLite keeps user_version for the application and gives it no meaning; here it stands
         // for the registry's format, and 2 must be taken as too new.
         RunSql(path, "PRAGMA user_version=2");
       },
       ERROR_BADDB, "newer version"},
      {"damaged pages",
       [&](const std::string& path) {
         makeRegistry(path);
         std::string bytes = ReadTextFile(path);
         // Makes sure the loop below has more than 4096 bytes to overwrite; a smaller file would
         // weaken the case unnoticed.
         ASSERT_GT(bytes.size(), 8192u);
         // The first 4096 bytes stay whole, so the file still passes as a registry and the damage
         // shows only when later pages are read. That is why this case expects
         // ERROR_REGISTRY_CORRUPT and not ERROR_BADDB.
         for (std::size_t i = 4096; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
         WriteTextFile(path, bytes);
       },
       ERROR_REGISTRY_CORRUPT, "damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = directory_.File(std::string(c.what) + ".db");
    c.make(path);
    // Taken before the registry sees the file, for the byte by byte comparison after all the
    // calls.
    const std::string original = ReadTextFile(path);
    ScopedEnvironment file("CORVANE_REGISTRY", path.c_str());
    RegResetForTesting();

    ScopedKey key;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Corvane", 0, KEY_READ, key.Put()),
              c.expected);
    const std::string message = RegLastDatabaseError();
    EXPECT_THAT(message, HasSubstr(path));
    EXPECT_THAT(message, HasSubstr(c.cause));
    EXPECT_THAT(message, HasSubstr("left as it is"));
    // Writes fail the same way, again and again.
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                             key.Put(), nullptr),
              c.expected);
    EXPECT_EQ(RegSetValueEx(HKEY_CURRENT_USER, "New", 0, REG_BINARY, nullptr, 0), c.expected);
    EXPECT_EQ(RegDeleteTree(HKEY_CURRENT_USER, nullptr), c.expected);
    WriteTextFile(directory_.File("import.reg"),
                  "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\New]\n");
    EXPECT_EQ(RegImportFile(directory_.File("import.reg")), c.expected);
    EXPECT_EQ(RegExportFile(directory_.File("export.reg")), c.expected);
    // A failed export must not leave an empty or partial file that could pass for a backup.
    EXPECT_FALSE(fs::exists(directory_.File("export.reg")));
    EXPECT_EQ(ReadTextFile(path), original);
  }
}

// Only a missing file is a first run: the registry is made beside it and then put in its
// place, private to the user, with nothing else left in the directory but its empty log and
// the log's index, as private, which a reader needs and then does not have to make.
TEST_F(DatabaseTest, AMissingFileIsMadeWholeAndPrivate) {
  // The fixture must not have made the file yet, or the first call below would not be a first run.
  ASSERT_FALSE(fs::exists(DatabasePath()));
  ScopedKey key(Create(HKEY_CURRENT_USER, "Software\\Corvane"));
  SetText(key.Get(), "Kept", "yes");
  key.Close();
  // The listing is taken after the connection has ended, so it shows what stays on disk between
  // runs.
  RegResetForTesting();
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory_.path())) {
    names.push_back(entry.path().filename().string());
    EXPECT_EQ(Permissions(entry.path()), fs::perms::owner_read | fs::perms::owner_write)
        << entry.path();
  }
  EXPECT_THAT(names,
              ::testing::UnorderedElementsAre("registry.db", "registry.db-wal", "registry.db-shm"));
  // An empty log means that all the data is in the main file, so the reopening below reads "Kept"
  // from there.
  EXPECT_EQ(fs::file_size(DatabasePath() + "-wal"), 0u);
  ScopedKey reopened;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Corvane", 0, KEY_READ, reopened.Put()),
            ERROR_SUCCESS);
  EXPECT_THAT(ValueNames(reopened.Get()), ElementsAre("Kept"));
}

TEST_F(DatabaseTest, AFileThatCannotBeOpenedIsReported) {
  for (const std::string& path :
       {directory_.File("missing/registry.db"), directory_.path().string()}) {
    ScopedEnvironment file("CORVANE_REGISTRY", path.c_str());
    RegResetForTesting();
    EXPECT_EQ(RegSetValueEx(HKEY_CURRENT_USER, "X", 0, REG_BINARY, nullptr, 0), ERROR_CANTOPEN);
    EXPECT_THAT(RegLastDatabaseError(), HasSubstr(path));
  }
  // A directory missing from a path set through CORVANE_REGISTRY is not made, unlike those of the
  // default location.
  EXPECT_FALSE(fs::exists(directory_.File("missing")));
}

TEST_F(DatabaseTest, TheLastErrorIsClearedByACallThatReachesTheDatabase) {
  WriteTextFile(DatabasePath(), "garbage");
  EXPECT_EQ(RegSetValueEx(HKEY_CURRENT_USER, "X", 0, REG_BINARY, nullptr, 0), ERROR_BADDB);
  EXPECT_FALSE(RegLastDatabaseError().empty());

  // Once the user has moved the file aside, the registry starts empty.
  fs::rename(DatabasePath(), directory_.File("registry.db.bad"));
  ScopedKey key;
  // A missing key is an ordinary answer from a working database, so even this failing call must
  // clear the message.
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Absent", 0, KEY_READ, key.Put()),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegLastDatabaseError(), "");
}

// Each writer adds its own values and creates the same keys as the other, one transaction per
// call; returns the number of calls that failed.
int WriteMany(int writer, int count) {
  HKEY shared = nullptr;
  // Each comparison counts as 0 or 1, so failures add up and the loop goes on after one. Both
  // writers may find the key missing at once; the loser of that race must simply open it.
  int failures = RegCreateKeyEx(HKEY_CURRENT_USER, "Shared", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                &shared, nullptr) != ERROR_SUCCESS;
  for (int i = 0; i < count; ++i) {
    const std::string name = "w" + std::to_string(writer) + "-" + std::to_string(i);
    const auto value = static_cast<DWORD>(i);
    failures += RegSetValueEx(shared, name.c_str(), 0, REG_DWORD,
                              reinterpret_cast<const BYTE*>(&value), sizeof value) != ERROR_SUCCESS;
    HKEY key = nullptr;
    // Names two levels, so the first round makes "Keys" as well. Both writers go through the same
    // K0, K1 and so on and keep competing for the same keys.
    failures += RegCreateKeyEx(shared, ("Keys\\K" + std::to_string(i)).c_str(), 0, nullptr, 0,
                               KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS;
    RegCloseKey(key);
  }
  RegCloseKey(shared);
  return failures;
}

TEST_F(DatabaseTest, ProcessesWritingAtOnceLoseNothing) {
  constexpr int kWriters = 2;
  constexpr int kCount = 150;
  std::vector<pid_t> children;
  for (int writer = 0; writer < kWriters; ++writer) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // _exit skips destructors and the test framework's own shutdown, which belong to the parent.
    // An exit status keeps just 8 bits, and up to 301 calls can fail here: 256 failures would read
    // as 0, so the count is capped at 100.
    if (child == 0) ::_exit(std::min(WriteMany(writer, kCount), 100));
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit status below means something only if the child ended by itself and not by a signal.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "calls that failed in a writer";
  }

  ScopedKey shared;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Shared", 0, KEY_READ, shared.Put()), ERROR_SUCCESS);
  const std::vector<std::string> names = ValueNames(shared.Get());
  // The value names differ between the writers, so 2 times 150 gives 300, and a lost or
  // overwritten one would show in the count.
  ASSERT_EQ(names.size(), static_cast<std::size_t>(kWriters * kCount));
  for (int writer = 0; writer < kWriters; ++writer) {
    // Each writer's values are there, in the order it wrote them.
    int next = 0;
    const std::string prefix = "w" + std::to_string(writer) + "-";
    for (const std::string& name : names) {
      // True when the name starts with the prefix. The two writers' values may be mixed in any
      // way, so each is followed on its own, and `next` requires 0, 1, 2 and so on without a gap.
      if (name.rfind(prefix, 0) == 0) {
        EXPECT_EQ(name, prefix + std::to_string(next++));
      }
    }
    EXPECT_EQ(next, kCount);
  }
  ScopedKey keys;
  ASSERT_EQ(RegOpenKeyEx(shared.Get(), "Keys", 0, KEY_READ, keys.Put()), ERROR_SUCCESS);
  // 150 and not 300: the second writer to reach a key opens it instead of adding another.
  EXPECT_EQ(SubkeyNames(keys.Get()).size(), static_cast<std::size_t>(kCount));
}

TEST_F(DatabaseTest, AForkedChildOpensTheDatabaseAfresh) {
  ScopedKey key(Create(HKEY_CURRENT_USER, "Software"));
  // Makes sure the parent has a connection open at the fork. An SQLite connection must not be used
  // across one, so the child needs its own, while the key handle it inherits must go on working.
  SetText(key.Get(), "Parent", "before the fork");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const BYTE data[] = {1};
    ::_exit(RegSetValueEx(key.Get(), "Child", 0, REG_BINARY, data, 1) == ERROR_SUCCESS &&
                    RegQueryValueEx(key.Get(), "Parent", nullptr, nullptr, nullptr, nullptr) ==
                        ERROR_SUCCESS
                ? 0
                : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A raw status of 0 means both a normal end and exit code 0.
  EXPECT_EQ(status, 0);
  // The parent sees the child's commit through the handle it had before the fork, placed after its
  // own value.
  EXPECT_THAT(ValueNames(key.Get()), ElementsAre("Parent", "Child"));
  // The parent must still be able to write after the child has used the file and ended.
  SetText(key.Get(), "Parent", "after the fork");
}

}  // namespace
}  // namespace registry_test
