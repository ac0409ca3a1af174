// The entry point of libcorvane-explorer.so, which corvane opens with dlopen for the explorer
// window: the Qt code lives there alone.
#ifndef CLIENT_EXPLORER_EXPLORER_ENTRY_H
#define CLIENT_EXPLORER_EXPLORER_ENTRY_H

inline constexpr const char* kExplorerLibrary = "libcorvane-explorer.so";
inline constexpr const char* kRunExplorerSymbol = "CorvaneRunExplorer";

// Starts the mail client with its add-ins, shows the explorer window and runs until it is
// closed; returns the program's exit status. Failures are reported on standard error and, as
// the user may have no terminal, in a message box.
using RunExplorerFn = int (*)();

#endif  // CLIENT_EXPLORER_EXPLORER_ENTRY_H
