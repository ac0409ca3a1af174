// For tests of the registry and of its users: start again with another database file, wait
// less for locks, stand in for another process that writes.
#ifndef PLATFORM_REGISTRY_TESTING_H
#define PLATFORM_REGISTRY_TESTING_H

#include "platform/types.h"

// Closes the process's registry database and forgets which file it was. The next registry
// call opens the database again, reading CORVANE_REGISTRY (and the XDG variables) afresh, so
// that each test can use a fresh temporary file. Handles opened before must be closed first;
// the predefined handles stay valid. Also clears RegLastDatabaseError() and lets go of a lock
// held by RegHoldWriteLockForTesting.
PLATFORM_API void RegResetForTesting();

// How long the database waits for another process's lock before a call fails, instead of
// five seconds, until RegResetForTesting. Closes the database like RegResetForTesting, without
// forgetting which file it was; the next call opens it again with the new timeout.
PLATFORM_API void RegSetBusyTimeoutForTesting(int milliseconds);

// Takes the database's write lock through a connection of its own, as another process in the
// middle of a write would, until RegReleaseWriteLockForTesting (or RegResetForTesting). Reads
// go on; writes wait for the busy timeout and fail. False when the lock could not be taken.
PLATFORM_API bool RegHoldWriteLockForTesting();
PLATFORM_API void RegReleaseWriteLockForTesting();

#endif  // PLATFORM_REGISTRY_TESTING_H
