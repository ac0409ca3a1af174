// The registry's SQLite database: one connection, its prepared statements and transactions.
//
// A failure of the database itself (it cannot be opened, is damaged or not ours, stays locked,
// the disk is full) is thrown as DatabaseFailure, carrying the registry result code and a
// sentence for the user; the registry calls catch it at their boundary.
#ifndef PLATFORM_REGISTRY_DATABASE_H
#define PLATFORM_REGISTRY_DATABASE_H

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <string_view>
#include <vector>

#include "platform/types.h"

namespace registry {

using Bytes = std::vector<BYTE>;

struct DatabaseFailure {
  LONG code;            // ERROR_BADDB, ERROR_REGISTRY_CORRUPT, ERROR_CANTOPEN, ...
  std::string message;  // names the file and the cause
};

// One open connection to a registry database file.
//
// Opening accepts a registry database and nothing else: an empty file, a damaged file, a file
// that is not a database, or another program's database fails to open with DatabaseFailure
// and is left exactly as it was. Only when no file is at the path is a new registry made.
// The connection waits up to `busyTimeoutMs` for another process's lock and uses write-ahead
// logging, so that readers and one writer at a time can work side by side. A connection that
// may write keeps the log and its index (-wal, -shm) beside the file when it closes, after
// folding the log back into the file, so that a read-only connection, which needs both and
// would otherwise make them, finds them there and touches no file but to read and lock it.
class Database {
 public:
  static constexpr int kDefaultBusyTimeoutMs = 5000;
  enum class Access { kReadWrite, kReadOnly };

  // Throws DatabaseFailure. A read-only connection needs an existing registry database; it
  // still sees what other connections commit, their write-ahead log included.
  explicit Database(std::string path, int busyTimeoutMs = kDefaultBusyTimeoutMs,
                    Access access = Access::kReadWrite);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  const std::string& path() const { return path_; }
  bool readOnly() const { return access_ == Access::kReadOnly; }
  sqlite3* connection() const { return connection_; }

  // Throws the failure that SQLite result `rc` means for what the connection is doing.
  [[noreturn]] void Fail(int rc) const;

 private:
  friend class Statement;
  friend class Transaction;
  enum class Activity { kOpening, kReading, kWriting };

  void SetUp();
  void CreateFile();
  // Finalizes the prepared statements and closes the connection, if open.
  void Close();
  void UseWriteAheadLog();
  // Throws unless the open file is a registry database this version can use.
  void Inspect();
  void CreateSchema();
  [[noreturn]] void FailWith(LONG code, const std::string& cause) const;

  std::string path_;
  int busyTimeoutMs_;
  Access access_;
  sqlite3* connection_ = nullptr;
  Activity activity_ = Activity::kOpening;
  // The statements prepared so far and not in use, by their SQL: a registry call runs a few
  // small statements, and preparing them anew each time cost more than running them.
  mutable std::unordered_map<std::string, sqlite3_stmt*> prepared_;
};

// A prepared statement. Parameters are bound by index (from 1) and must outlive the steps.
class Statement {
 public:
  Statement(const Database& db, const char* sql);  // throws DatabaseFailure
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(int index, std::int64_t value);
  Statement& Bind(int index, std::string_view text);
  Statement& BindBlob(int index, const BYTE* data, std::size_t size);

  // Moves to the next row: true when there is one, false when the statement is done.
  bool Step();
  // Runs a statement that gives no rows.
  void Run();

  std::int64_t Integer(int column) const;
  std::string Text(int column) const;
  Bytes Blob(int column) const;

 private:
  const Database& db_;
  std::string sql_;
  sqlite3_stmt* statement_ = nullptr;
};

// A transaction for the lifetime of the object: rolled back unless committed. A write
// transaction takes the write lock at once (BEGIN IMMEDIATE), so that what it reads cannot
// change before it writes.
class Transaction {
 public:
  enum class Mode { kRead, kWrite };

  Transaction(Database& db, Mode mode);  // throws DatabaseFailure
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  void Commit();  // throws DatabaseFailure

 private:
  Database& db_;
  bool open_ = false;
};

}  // namespace registry

#endif  // PLATFORM_REGISTRY_DATABASE_H
