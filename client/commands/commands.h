// The commands of corvane. Each returns the program's exit status: 0 when it did what was
// asked, 1 when it failed (the reasons are on standard error). The commands that connect the
// add-ins read what the add-ins reported to the event log from `events`.
#ifndef CLIENT_COMMANDS_COMMANDS_H
#define CLIENT_COMMANDS_COMMANDS_H

#include <optional>

#include "command_events.h"
#include "command_line.h"
#include "filter_command.h"

// The exit status of a scan stopped by Ctrl-C, as a shell gives a command that SIGINT ended.
inline constexpr int kExitInterrupted = 130;

// Sends standard output where the command line says, turns termination and interruption
// signals into quit requests for the commands that connect the add-ins, and runs the command
// with the event log's records on standard error.
int RunCommand(const CommandLine& line);

// Connect the add-ins, click the button, disconnect, and say what happened. Each holds the
// profile's run lock around its click (run_lock.h), waiting for another process's scan or
// training. A scan fails when it did not run (no spam folder, unusable training data or
// settings), a move failed or a message could not be read; stopped by Ctrl-C it ends after the
// message in hand with kExitInterrupted. A training run fails when nothing was saved, the
// add-in refused it, or a message could not be read (the others are saved).
int RunScan(const CommandEvents& events);
int RunTrain(const CommandEvents& events);
// Stays connected and fires NewMail when mail arrives in the Inbox, until a quit request. A
// scan that could not run is told on standard error, and the watch goes on. On a Maildir it
// retrains, as the Train button does, once the spam folder or a nonspam folder has changed
// (not by the scans' own moves) and then been quiet for `retrainDelay` seconds (nothing: the
// setting Retrain Delay; zero: never), and says so in one line.
int RunWatch(const CommandEvents& events, std::optional<unsigned> retrainDelay);
// Connects the add-ins and clicks "Spam Filter Options", which shows the options sheet (on a
// desktop, or as a form on the terminal) until the user closes it; a setting the add-in cannot
// use does not stop it, so that it can be mended. Succeeds only when OK or Apply saved the
// settings and the add-in could use them afterwards; a cancel, the end of the input or a quit
// request saves nothing and fails.
int RunOptions(const CommandEvents& events);

// Opens the explorer window (libcorvane-explorer.so, loaded only now, so that the other
// commands never load Qt) and returns when it is closed.
int RunExplorer();

int RunRegister(const CommandLine& line);
int RunUnregister(const CommandLine& line);
int RunProfileCommand(const CommandLine& line);
int RunRegCommand(const CommandLine& line);

// Read the user's mail and the training without connecting the add-ins, and change no message.
// evaluate: cross-validation and a suggested setting, written with --apply. explain: a
// message's score and the tokens behind it. stats: the training, its folders and the last
// scans.
int RunEvaluate(const CommandLine& line);
int RunExplain(const CommandLine& line);
int RunStats(const CommandLine& line);

#endif  // CLIENT_COMMANDS_COMMANDS_H
