// corvane-filter, the filter entry: `corvane filter` as a program of its own, installed beside
// the add-in, that loads only what scoring one message needs (the registry, the message-file
// half of MAPI, the classifier, GMime). A delivery agent starts a filter once a message, so its
// start-up is its speed; the recipes for delivery agents may start the entry directly.
#ifndef CLIENT_COMMANDS_FILTER_ENTRY_H
#define CLIENT_COMMANDS_FILTER_ENTRY_H

inline constexpr const char* kFilterEntryName = "corvane-filter";

// When the command line is `filter` or `filter --score-only` and nothing else, replaces this
// process with the filter entry, with the same arguments after the program's name. Returns
// when the line is any other, or the entry is not there or cannot be started: the command then
// runs in this process, where it behaves the same.
void ExecFilterEntryFor(int argc, char** argv);

#endif  // CLIENT_COMMANDS_FILTER_ENTRY_H
