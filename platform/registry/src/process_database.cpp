#include "process_database.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>

#include "database_location.h"
#include "platform/registry.h"
#include "platform/registry_testing.h"

namespace registry {
namespace {

struct ProcessDatabase {
  std::mutex mutex;
  std::string path;  // chosen on the first open
  std::unique_ptr<Database> database;
  pid_t opener = 0;
  std::string lastError;
  int busyTimeoutMs = Database::kDefaultBusyTimeoutMs;
  // A second connection in the middle of a write transaction, standing for another process.
  std::unique_ptr<Database> otherWriter;
  // Reads taken together (RegBeginReadTogether): how deep, and their transaction once begun.
  int readTogether = 0;
  std::unique_ptr<Transaction> sharedRead;
};

// Never destroyed: registry calls may come from other objects' destructors at exit.
ProcessDatabase& Process() {
  static auto* process = new ProcessDatabase;
  return *process;
}

// Closes the database if this process opened it. A connection must not cross fork(): a child
// leaves its parent's connection alone, unclosed. Call with the mutex held.
void Close(ProcessDatabase& process) {
  if (process.database && process.opener != ::getpid()) {
    static_cast<void>(process.sharedRead.release());
    static_cast<void>(process.database.release());
  }
  process.sharedRead.reset();  // a read: ending it undoes nothing
  process.database.reset();
}

// At exit the last connection folds the write-ahead log back into the database file, so that
// the file alone holds everything (for a backup, say).
void CloseAtExit() {
  ProcessDatabase& process = Process();
  const std::lock_guard lock(process.mutex);
  Close(process);
}

// Whether the write-ahead log and its index are beside the database file, as every connection
// that may write leaves them (see Database).
bool HasWriteAheadLog(const std::string& path) {
  return ::access((path + "-wal").c_str(), F_OK) == 0 &&
         ::access((path + "-shm").c_str(), F_OK) == 0;
}

// The open database, for a transaction of `mode`; throws DatabaseFailure. Until a process
// writes, it reads through a read-only connection where it can do so without making a file
// (the filter, say, reads a few settings and stops); the first write reopens the database for
// writing. Call with the mutex held.
Database& Open(ProcessDatabase& process, Transaction::Mode mode = Transaction::Mode::kWrite) {
  if (process.database && process.opener != ::getpid()) Close(process);
  if (process.database && process.database->readOnly() && mode == Transaction::Mode::kWrite) {
    Close(process);
  }
  if (!process.database) {
    if (process.path.empty()) {
      std::string error;
      process.path = LocateDatabase(&error);
      if (process.path.empty()) throw DatabaseFailure{ERROR_CANTOPEN, error};
    }
    const bool readOnly = mode == Transaction::Mode::kRead && HasWriteAheadLog(process.path);
    process.database = std::make_unique<Database>(
        process.path, process.busyTimeoutMs,
        readOnly ? Database::Access::kReadOnly : Database::Access::kReadWrite);
    process.opener = ::getpid();
    static const bool closesAtExit = std::atexit(CloseAtExit) == 0;
    static_cast<void>(closesAtExit);
  }
  return *process.database;
}

LONG Run(Transaction::Mode mode, const std::function<LONG(const KeyStore&)>& work) {
  ProcessDatabase& process = Process();
  const std::lock_guard lock(process.mutex);
  try {
    if (mode == Transaction::Mode::kWrite) process.sharedRead.reset();
    Database& database = Open(process, mode);
    if (mode == Transaction::Mode::kRead && process.readTogether > 0) {
      if (!process.sharedRead) {
        process.sharedRead = std::make_unique<Transaction>(database, Transaction::Mode::kRead);
      }
      const LONG result = work(KeyStore(database));
      process.lastError.clear();
      return result;
    }
    Transaction transaction(database, mode);
    const LONG result = work(KeyStore(database));
    if (mode == Transaction::Mode::kRead || result == ERROR_SUCCESS) transaction.Commit();
    process.lastError.clear();
    return result;
  } catch (DatabaseFailure& failure) {
    process.sharedRead.reset();  // the next read begins anew
    process.lastError = std::move(failure.message);
    return failure.code;
  } catch (const std::bad_alloc&) {
    process.sharedRead.reset();
    process.lastError = "There is not enough memory for the registry.";
    return ERROR_OUTOFMEMORY;
  }
}

}  // namespace

LONG RunRead(const std::function<LONG(const KeyStore&)>& work) {
  return Run(Transaction::Mode::kRead, work);
}

LONG RunWrite(const std::function<LONG(const KeyStore&)>& work) {
  return Run(Transaction::Mode::kWrite, work);
}

void BeginReadTogether() {
  ProcessDatabase& process = Process();
  const std::lock_guard lock(process.mutex);
  ++process.readTogether;
}

void EndReadTogether() {
  ProcessDatabase& process = Process();
  const std::lock_guard lock(process.mutex);
  if (process.readTogether > 0 && --process.readTogether == 0) {
    if (process.sharedRead && process.opener != ::getpid()) {
      static_cast<void>(process.sharedRead.release());  // the parent's, across fork()
    }
    process.sharedRead.reset();
  }
}

void SetLastDatabaseError(std::string message) {
  ProcessDatabase& process = Process();
  const std::lock_guard lock(process.mutex);
  process.lastError = std::move(message);
}

}  // namespace registry

void RegBeginReadTogether() { registry::BeginReadTogether(); }

void RegEndReadTogether() { registry::EndReadTogether(); }

std::string RegLastDatabaseError() {
  registry::ProcessDatabase& process = registry::Process();
  const std::lock_guard lock(process.mutex);
  return process.lastError;
}

void RegResetForTesting() {
  registry::ProcessDatabase& process = registry::Process();
  const std::lock_guard lock(process.mutex);
  process.otherWriter.reset();  // rolls its transaction back
  registry::Close(process);
  process.path.clear();
  process.lastError.clear();
  process.busyTimeoutMs = registry::Database::kDefaultBusyTimeoutMs;
}

void RegSetBusyTimeoutForTesting(int milliseconds) {
  registry::ProcessDatabase& process = registry::Process();
  const std::lock_guard lock(process.mutex);
  registry::Close(process);
  process.busyTimeoutMs = milliseconds;
}

bool RegHoldWriteLockForTesting() {
  registry::ProcessDatabase& process = registry::Process();
  const std::lock_guard lock(process.mutex);
  try {
    registry::Open(process);
    auto writer = std::make_unique<registry::Database>(process.path, process.busyTimeoutMs);
    if (sqlite3_exec(writer->connection(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) !=
        SQLITE_OK) {
      return false;
    }
    process.otherWriter = std::move(writer);
    return true;
  } catch (const registry::DatabaseFailure&) {
    return false;
  }
}

void RegReleaseWriteLockForTesting() {
  registry::ProcessDatabase& process = registry::Process();
  const std::lock_guard lock(process.mutex);
  process.otherWriter.reset();
}
