#include "database.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

#include "hives.h"

namespace registry {
namespace {

// Marks the file as ours in the database header ("CRVR"), beside the schema's version.
constexpr std::int64_t kApplicationId = 0x43525652;
constexpr std::int64_t kSchemaVersion = 1;

constexpr int kRetryMs = 10;

// Key and value names compare with NOCASE: ASCII letters without regard to case, every other
// byte as it is. Rows are numbered in creation order; key ids are never reused.
constexpr const char* kSchema[] = {
    "CREATE TABLE keys("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " parent INTEGER,"
    " name TEXT NOT NULL COLLATE NOCASE,"
    " UNIQUE(parent, name))",
    "CREATE TABLE reg_values("
    " id INTEGER PRIMARY KEY,"
    " key INTEGER NOT NULL,"
    " name TEXT NOT NULL COLLATE NOCASE,"
    " type INTEGER NOT NULL,"
    " data BLOB NOT NULL,"
    " UNIQUE(key, name))",
};

std::string SystemCause(int error) { return std::string(" (") + std::strerror(error) + ")"; }

// Gives the file `from` the name `to` unless that name is taken (EEXIST then), leaving `from`
// where it is; 0 or an errno value.
int PlaceNewFile(const std::string& from, const std::string& to) {
  if (::link(from.c_str(), to.c_str()) == 0) return 0;
  if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP) return errno;
  // A file system without hard links: a rename that refuses to replace.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  return errno;
}

const char* const kLeftAlone =
    " The file has been left as it is: restore it from a backup, or move it aside to start "
    "with an empty registry.";

}  // namespace

Database::Database(std::string path, int busyTimeoutMs, Access access)
    : path_(std::move(path)), busyTimeoutMs_(busyTimeoutMs), access_(access) {
  try {
    struct stat file;
    if (!readOnly() && ::stat(path_.c_str(), &file) != 0 && errno == ENOENT) CreateFile();
    const int rc =
        sqlite3_open_v2(path_.c_str(), &connection_,
                        readOnly() ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) Fail(rc);
    SetUp();
  } catch (...) {
    Close();
    throw;
  }
  activity_ = Activity::kReading;
}

Database::~Database() { Close(); }

void Database::Close() {
  for (const auto& [sql, statement] : prepared_) sqlite3_finalize(statement);
  prepared_.clear();
  sqlite3_close(connection_);
  connection_ = nullptr;
}

void Database::SetUp() {
  sqlite3_busy_timeout(connection_, busyTimeoutMs_);
  // Look before changing anything: the journal mode is written into the file.
  Inspect();
  if (readOnly()) return;
  UseWriteAheadLog();
  Statement(*this, "PRAGMA synchronous=FULL").Run();
  // The log stays when the connection closes, emptied: the file alone holds everything.
  int keep = 1;
  sqlite3_file_control(connection_, "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
  Statement(*this, "PRAGMA journal_size_limit=0").Run();
}

// A new registry is made whole under a name of its own beside the path, and only then given
// the path, never in place of a file: a file at the path that is empty or not a database is
// the user's, damaged, and not a first run. Of two processes making it at once, the first to
// give it the path wins and the other opens that one. Failures name the path.
void Database::CreateFile() {
  std::string temporary = path_ + ".new-XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) FailWith(ERROR_CANTOPEN, "the file cannot be made" + SystemCause(errno));
  ::close(fd);
  try {
    const int rc = sqlite3_open_v2(temporary.c_str(), &connection_, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) Fail(rc);
    Statement(*this, "PRAGMA synchronous=FULL").Run();
    Transaction transaction(*this, Transaction::Mode::kWrite);
    CreateSchema();
    transaction.Commit();
  } catch (...) {
    Close();
    ::unlink(temporary.c_str());
    throw;
  }
  Close();  // the file alone holds it now: no journal is left
  const int placed = PlaceNewFile(temporary, path_);
  ::unlink(temporary.c_str());
  if (placed != 0 && placed != EEXIST) {
    FailWith(ERROR_CANTOPEN, "the file cannot be made" + SystemCause(placed));
  }
}

// Changing the journal mode takes a lock that SQLite does not wait for: wait for it here, as
// long as for any other lock.
void Database::UseWriteAheadLog() {
  // Only the sleeps are counted: a timeout of 5000 allows 500 sleeps of 10 ms and 501 tries, a
  // timeout of 0 a single try.
  for (int waited = 0;; waited += kRetryMs) {
    const int rc = sqlite3_exec(connection_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return;
    if ((rc & 0xFF) != SQLITE_BUSY || waited >= busyTimeoutMs_) Fail(rc);
    std::this_thread::sleep_for(std::chrono::milliseconds(kRetryMs));
  }
}

void Database::Inspect() {
  Statement statement(*this,
                      "SELECT (SELECT application_id FROM pragma_application_id()),"
                      " (SELECT user_version FROM pragma_user_version()),"
                      " (SELECT count(*) FROM sqlite_schema),"
                      " (SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND"
                      "  name IN ('keys', 'reg_values'))");
  statement.Step();
  const std::int64_t application = statement.Integer(0);
  const std::int64_t version = statement.Integer(1);
  const std::int64_t objects = statement.Integer(2);
  const std::int64_t tables = statement.Integer(3);
  if (application == 0 && objects == 0) {
    FailWith(ERROR_BADDB, "it is empty, so it is damaged or was never a registry");
  }
  if (application != kApplicationId) {
    FailWith(ERROR_BADDB, "it is a database of another program, not a registry");
  }
  if (version > kSchemaVersion) {
    FailWith(ERROR_BADDB, "it was written by a newer version of Corvane");
  }
  if (tables != 2) FailWith(ERROR_REGISTRY_CORRUPT, "its tables are missing");
}

void Database::CreateSchema() {
  for (const char* sql : kSchema) Statement(*this, sql).Run();
  for (const Hive& hive : kHives) {
    // The hives take the fixed ids 1 and 2, and AUTOINCREMENT continues from there, so the first
    // key created later gets 3. Their NULL parent matches no parent lookup, so a hive is never
    // found as a subkey.
    Statement(*this, "INSERT INTO keys(id, parent, name) VALUES(?1, NULL, ?2)")
        .Bind(1, hive.key)
        .Bind(2, hive.name)
        .Run();
  }
  // Pragmas take no parameters; these are our own constants.
  const std::string mark = "PRAGMA application_id=" + std::to_string(kApplicationId);
  const std::string version = "PRAGMA user_version=" + std::to_string(kSchemaVersion);
  Statement(*this, mark.c_str()).Run();
  Statement(*this, version.c_str()).Run();
}

void Database::Fail(int rc) const {
  // Used for causes that do not settle the code themselves: a lock held too long gives
  // ERROR_CANTOPEN while opening, ERROR_CANTREAD in a read and ERROR_CANTWRITE in a write.
  const LONG fallback = activity_ == Activity::kOpening   ? ERROR_CANTOPEN
                        : activity_ == Activity::kReading ? ERROR_CANTREAD
                                                          : ERROR_CANTWRITE;
  const int system = connection_ != nullptr ? sqlite3_system_errno(connection_) : 0;
  const std::string detail = system != 0 ? std::string(" (") + std::strerror(system) + ")" : "";
  // The low byte is the primary result code: the extended code 517 (SQLITE_BUSY_SNAPSHOT) gives 5,
  // SQLITE_BUSY. No case needs a break because FailWith does not return.
  switch (rc & 0xFF) {
    case SQLITE_NOTADB:
      FailWith(ERROR_BADDB, "it is not a database file");
    case SQLITE_CORRUPT:
      FailWith(ERROR_REGISTRY_CORRUPT, "the database is damaged");
    case SQLITE_CANTOPEN:
      FailWith(ERROR_CANTOPEN, "the file cannot be opened" + detail);
    case SQLITE_NOMEM:
      FailWith(ERROR_OUTOFMEMORY, "there is not enough memory");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      FailWith(fallback, "another program has kept it locked for too long");
    case SQLITE_READONLY:
      FailWith(fallback, "it can only be read");
    case SQLITE_FULL:
      FailWith(fallback, "the disk is full");
    case SQLITE_IOERR:
      FailWith(fallback, "the file cannot be read or written" + detail);
    default:
      FailWith(fallback, connection_ != nullptr ? sqlite3_errmsg(connection_) : sqlite3_errstr(rc));
  }
}

void Database::FailWith(LONG code, const std::string& cause) const {
  const char* what = activity_ == Activity::kOpening   ? "cannot be opened"
                     : activity_ == Activity::kReading ? "cannot be read"
                                                       : "cannot be written";
  std::string message = "The registry database " + path_ + " " + what + ": " + cause + ".";
  if (code == ERROR_BADDB || code == ERROR_REGISTRY_CORRUPT) message += kLeftAlone;
  throw DatabaseFailure{code, std::move(message)};
}

// A statement prepared before is taken from the connection while in use (one that is in use
// already is prepared once more), and given back reset.
Statement::Statement(const Database& db, const char* sql) : db_(db), sql_(sql) {
  if (const auto prepared = db.prepared_.find(sql_); prepared != db.prepared_.end()) {
    statement_ = prepared->second;
    db.prepared_.erase(prepared);
    return;
  }
  const int rc =
      sqlite3_prepare_v3(db.connection(), sql, -1, SQLITE_PREPARE_PERSISTENT, &statement_, nullptr);
  if (rc != SQLITE_OK) db.Fail(rc);
}

Statement::~Statement() {
  sqlite3_reset(statement_);
  sqlite3_clear_bindings(statement_);
  try {
    if (db_.prepared_.emplace(std::move(sql_), statement_).second) return;
  } catch (...) {
  }
  sqlite3_finalize(statement_);
}

// Parameters are bound without a copy (a null destructor): they outlive the statement's steps.
Statement& Statement::Bind(int index, std::int64_t value) {
  const int rc = sqlite3_bind_int64(statement_, index, value);
  if (rc != SQLITE_OK) db_.Fail(rc);
  return *this;
}

Statement& Statement::Bind(int index, std::string_view text) {
  const int rc = sqlite3_bind_text64(statement_, index, text.empty() ? "" : text.data(),
                                     text.size(), nullptr, SQLITE_UTF8);
  if (rc != SQLITE_OK) db_.Fail(rc);
  return *this;
}

Statement& Statement::BindBlob(int index, const BYTE* data, std::size_t size) {
  static const BYTE kNothing = 0;  // a null pointer would bind NULL, not an empty blob
  const int rc =
      sqlite3_bind_blob64(statement_, index, size == 0 ? &kNothing : data, size, nullptr);
  if (rc != SQLITE_OK) db_.Fail(rc);
  return *this;
}

bool Statement::Step() {
  const int rc = sqlite3_step(statement_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  db_.Fail(rc);
}

void Statement::Run() {
  while (Step()) {
  }
}

std::int64_t Statement::Integer(int column) const {
  return static_cast<std::int64_t>(sqlite3_column_int64(statement_, column));
}

std::string Statement::Text(int column) const {
  // The text is fetched before its size because fetching may convert the value, and the size must
  // be that of the converted text.
  const auto* text = sqlite3_column_text(statement_, column);
  const int size = sqlite3_column_bytes(statement_, column);
  if (text == nullptr) {
    if (size > 0 || sqlite3_errcode(db_.connection()) == SQLITE_NOMEM) db_.Fail(SQLITE_NOMEM);
    return {};
  }
  return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size));
}

Bytes Statement::Blob(int column) const {
  const auto* data = static_cast<const BYTE*>(sqlite3_column_blob(statement_, column));
  const int size = sqlite3_column_bytes(statement_, column);
  // SQLite also gives null for a blob of no bytes, so this is the normal way to an empty result;
  // the size and error code single out a failed allocation.
  if (data == nullptr) {
    if (size > 0 || sqlite3_errcode(db_.connection()) == SQLITE_NOMEM) db_.Fail(SQLITE_NOMEM);
    return {};
  }
  return Bytes(data, data + size);
}

Transaction::Transaction(Database& db, Mode mode) : db_(db) {
  // While SetUp runs the activity stays kOpening, so failures in creating the schema are reported
  // as failures to open. Otherwise it is set before BEGIN, whose own failure then already counts
  // as a read or a write.
  if (db_.activity_ != Database::Activity::kOpening) {
    db_.activity_ =
        mode == Mode::kWrite ? Database::Activity::kWriting : Database::Activity::kReading;
  }
  Statement(db_, mode == Mode::kWrite ? "BEGIN IMMEDIATE" : "BEGIN").Run();
  open_ = true;
}

Transaction::~Transaction() {
  // The result is ignored: a destructor must not throw, and after some errors SQLite has already
  // rolled back by itself.
  if (open_) sqlite3_exec(db_.connection(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::Commit() {
  // If COMMIT throws, open_ stays true and the destructor rolls back.
  Statement(db_, "COMMIT").Run();
  open_ = false;
}

}  // namespace registry
