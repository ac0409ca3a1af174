// The commands of corvane. Each returns the program's exit status: 0 when it did what was
// asked, 1 when it failed (the reasons are on standard error).
#ifndef CLIENT_COMMANDS_COMMANDS_H
#define CLIENT_COMMANDS_COMMANDS_H

#include "command_line.h"

// Sends standard output where the command line says, turns termination and interruption
// signals into quit requests for the commands that connect the add-ins, and runs the command.
int RunCommand(const CommandLine& line);

// Connect the add-ins, click the button, disconnect, and say what happened.
int RunScan();
int RunTrain();
// Stays connected and fires NewMail when mail arrives in the Inbox, until a quit request.
int RunWatch();

int RunRegister(const CommandLine& line);
int RunUnregister(const CommandLine& line);
int RunProfileCommand(const CommandLine& line);
int RunRegCommand(const CommandLine& line);

#endif  // CLIENT_COMMANDS_COMMANDS_H
