// How corvane ends when memory runs out: "corvane: out of memory" on standard error and exit
// status 1, wherever the allocation failed. What a command writes is safe from such an end:
// the training data file is written aside and renamed into place, and the settings database
// changes only in transactions, so a run that stops half-way leaves both as they were.
#ifndef CLIENT_COMMANDS_OUT_OF_MEMORY_H
#define CLIENT_COMMANDS_OUT_OF_MEMORY_H

// Writes the message without allocating, and ends the process at once with status 1.
[[noreturn]] void ExitOutOfMemory();

// Makes an allocation failure that nothing catches end the process as ExitOutOfMemory does:
// one escaping a thread, a noexcept function or a callback of a C library reaches the
// terminate handler, which this replaces; GLib's own allocation failure, which it reports as a
// fatal error, too. Any other uncaught exception or fatal error ends the process as before.
// Under a limit on the address space, every thread allocates from one heap from then on: to be
// called before any thread starts.
void EndOutOfMemoryCleanly();

#endif  // CLIENT_COMMANDS_OUT_OF_MEMORY_H
