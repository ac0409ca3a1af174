#include <unistd.h>

#include <iostream>
#include <optional>

#include "command_events.h"
#include "commands.h"
#include "console.h"
#include "first_run.h"
#include "platform/message_queue.h"
#include "standard_output.h"

int RunCommand(const CommandLine& line) {
  // Standard output carries the message, and standard error goes to a delivery agent's log.
  if (line.command == Command::kFilter) return RunFilter(line.scoreOnly);
  using Destination = OutputChoice::Destination;
  const bool connects = line.command == Command::kScan || line.command == Command::kTrain ||
                        line.command == Command::kWatch || line.command == Command::kOptions ||
                        line.command == Command::kExplorer;
  // evaluate takes Ctrl-C as a quit request too, to stop cleanly.
  const bool cancellable = connects || line.command == Command::kEvaluate;
  // Standard output of the commands that run the add-in holds nothing but the filter's trace
  // lines, about fifteen a message: a terminal is spared them unless they are asked for, while
  // a pipe or a file keeps them for the scripts that read them. watch, which runs for days,
  // drops them wherever they would go. The other commands write their results there and make
  // no trace lines.
  const bool dropsTrace =
      line.command == Command::kWatch || (connects && ::isatty(STDOUT_FILENO) == 1);
  std::string error;
  if (!RouteStandardOutput(line.output, dropsTrace ? Destination::kDiscard : Destination::kTerminal,
                           &error)) {
    Report(error);
    return 1;
  }
  if (cancellable) InstallConsoleSignalHandling();
  // Every command that opens the default profile's mail says once when $MAILDIR points
  // elsewhere, as a user who set it expects that Maildir.
  const bool opensMail = connects || line.command == Command::kEvaluate ||
                         line.command == Command::kStats ||
                         (line.command == Command::kExplain && line.folder);
  if (opensMail) {
    if (const std::optional<std::string> warning = MaildirVariableWarning()) {
      Report("warning: " + *warning);
    }
  }
  const CommandEvents events(std::cerr);
  switch (line.command) {
    case Command::kScan:
      return RunScan(events);
    case Command::kTrain:
      return RunTrain(events);
    case Command::kWatch:
      return RunWatch(events, line.retrainDelay);
    case Command::kOptions:
      return RunOptions(events);
    case Command::kRegister:
      return RunRegister(line);
    case Command::kUnregister:
      return RunUnregister(line);
    case Command::kProfileList:
    case Command::kProfileAdd:
    case Command::kProfileRemove:
    case Command::kProfileDefault:
      return RunProfileCommand(line);
    case Command::kRegExport:
    case Command::kRegImport:
      return RunRegCommand(line);
    case Command::kEvaluate:
      return RunEvaluate(line);
    case Command::kExplain:
      return RunExplain(line);
    case Command::kStats:
      return RunStats(line);
    case Command::kExplorer:
      return RunExplorer();
    case Command::kFilter:
      return RunFilter(line.scoreOnly);
  }
  return 1;
}
