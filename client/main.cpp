// corvane-client: the mail client that hosts the Corvane spam filter add-in on a Maildir, which
// corvane (launcher_main.cpp) starts for every command line but a delivery agent's filter.
#include <iostream>
#include <new>

#include "command_line.h"
#include "commands.h"
#include "heap_release.h"
#include "out_of_memory.h"
#include "platform/window_backend.h"

int main(int argc, char** argv) {
  EndOutOfMemoryCleanly();
  ReleaseFreedMemoryPromptly();
  try {
    const ParsedCommandLine parsed = ParseCommandLine(argc, argv, std::cout, std::cerr);
    if (!parsed.commandLine) return parsed.exitCode;
    // Only the options sheet and the explorer are windows of their own. Every other command
    // is headless: its windows (the training's progress, a start-up check's sheet, message
    // boxes) stay on the console, so it never loads the desktop toolkit and its start-up and
    // memory stay small.
    const bool showsDesktopWindow = parsed.commandLine->command == Command::kOptions ||
                                    parsed.commandLine->command == Command::kExplorer;
    if (parsed.commandLine->console || !showsDesktopWindow) {
      ChooseWindowBackend(WindowBackend::kConsole);
    }
    return RunCommand(*parsed.commandLine);
  } catch (const std::bad_alloc&) {
    try {
      std::cout.flush();  // the trace lines written so far
    } catch (...) {
    }
    ExitOutOfMemory();
  }
}
