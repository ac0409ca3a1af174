// corvane: the mail client that hosts the Corvane spam filter add-in on a Maildir.
#include <iostream>

#include "command_line.h"
#include "commands.h"
#include "platform/window_backend.h"

int main(int argc, char** argv) {
  const ParsedCommandLine parsed = ParseCommandLine(argc, argv, std::cout, std::cerr);
  if (!parsed.commandLine) return parsed.exitCode;
  if (parsed.commandLine->console) ChooseWindowBackend(WindowBackend::kConsole);
  return RunCommand(*parsed.commandLine);
}
