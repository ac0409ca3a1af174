// For tests of the registry and of its users: start again with another database file, wait
// less for locks.
#ifndef PLATFORM_REGISTRY_TESTING_H
#define PLATFORM_REGISTRY_TESTING_H

#include "platform/types.h"

// Closes the process's registry database and forgets which file it was. The next registry
// call opens the database again, reading CORVANE_REGISTRY (and the XDG variables) afresh, so
// that each test can use a fresh temporary file. Handles opened before must be closed first;
// the predefined handles stay valid. Also clears RegLastDatabaseError().
PLATFORM_API void RegResetForTesting();

// How long the database waits for another process's lock before a call fails, instead of
// five seconds, until RegResetForTesting. Closes the database like RegResetForTesting, without
// forgetting which file it was; the next call opens it again with the new timeout.
PLATFORM_API void RegSetBusyTimeoutForTesting(int milliseconds);

#endif  // PLATFORM_REGISTRY_TESTING_H
