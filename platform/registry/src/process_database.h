// The process's registry database: opened on first use, shared by all threads, one call at a
// time.
#ifndef PLATFORM_REGISTRY_PROCESS_DATABASE_H
#define PLATFORM_REGISTRY_PROCESS_DATABASE_H

#include <functional>
#include <string>

#include "database.h"
#include "key_store.h"

namespace registry {

// Runs `work` in one transaction on the process's database, opening the database first when
// it is not open yet (or was opened by the parent of a forked process). Returns what `work`
// returns; a write transaction is committed only when that is ERROR_SUCCESS, and rolled back
// otherwise. A failure of the database itself is returned as its result code, and its
// sentence is kept for RegLastDatabaseError(); a call that reaches the database clears it.
LONG RunRead(const std::function<LONG(const KeyStore&)>& work);
LONG RunWrite(const std::function<LONG(const KeyStore&)>& work);

// RegBeginReadTogether and RegEndReadTogether: while begun, RunRead's work runs in one read
// transaction, begun by the first of them and ended by the end or by a RunWrite.
void BeginReadTogether();
void EndReadTogether();

// Keeps `message` for RegLastDatabaseError(), for failures found outside the database (a .reg
// file that cannot be read or written, a malformed line).
void SetLastDatabaseError(std::string message);

}  // namespace registry

#endif  // PLATFORM_REGISTRY_PROCESS_DATABASE_H
