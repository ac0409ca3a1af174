// The corvane command line: which command to run, with its arguments and the global options.
#ifndef CLIENT_COMMANDS_COMMAND_LINE_H
#define CLIENT_COMMANDS_COMMAND_LINE_H

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include "platform/mapi_profiles.h"

enum class Command {
  kScan,
  kTrain,
  kWatch,
  kOptions,
  kRegister,
  kUnregister,
  kProfileList,
  kProfileAdd,
  kProfileRemove,
  kProfileDefault,
  kRegExport,
  kRegImport,
  kEvaluate,
  kExplain,
  kStats,
  kExplorer,
  kFilter,
};

// Where standard output, which carries the classifier's trace lines, goes: kTerminal keeps it
// where it is (--output -, --trace).
struct OutputChoice {
  enum class Destination { kCommandDefault, kTerminal, kDiscard, kFile };
  Destination destination = Destination::kCommandDefault;
  std::string file;  // kFile only
};

struct CommandLine {
  Command command = Command::kScan;
  OutputChoice output;
  std::optional<std::string> library;      // register, unregister: --library
  std::string profile;                     // profile add, remove, default
  std::string maildir;                     // profile add: a Maildir, or imaps:// or imap://
  MapiImapAccount imap;                    // profile add: an IMAP account's options
  std::optional<std::string> displayName;  // profile add: --display-name
  std::string file;                        // reg export, reg import
  bool allKeys = false;                    // reg export, reg import: --all
  bool force = false;                      // profile remove: --force
  bool console = false;                    // --console: windows on the terminal, never a desktop

  // evaluate
  unsigned folds = 5;                   // --folds
  std::uint32_t seed = 1;               // --seed
  double maxFalsePositiveRate = 0.001;  // --max-false-positives, as a fraction
  bool apply = false;                   // --apply

  // explain: a message file (or "-") or a folder
  std::string message;                // FILE|-
  std::optional<std::string> folder;  // --folder
  std::size_t limit = 0;              // --limit; 0: every message of the folder
  bool json = false;                  // --json

  bool scoreOnly = false;  // filter: --score-only

  std::optional<unsigned> retrainDelay;  // watch: --retrain-delay, in seconds
};

// What parsing decided: a command line to run, or an exit code to end with at once (0 after
// --help or --version, 2 after a usage error, with the help, the version or the error written
// to `out` or `err`).
struct ParsedCommandLine {
  std::optional<CommandLine> commandLine;
  int exitCode = 0;
};

// Without a command, corvane opens the explorer window when there is a display (DisplayPresent);
// otherwise a command is required.
ParsedCommandLine ParseCommandLine(int argc, const char* const* argv, std::ostream& out,
                                   std::ostream& err);

// Whether windows can be shown: DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM is set and not
// empty.
bool DisplayPresent();

#endif  // CLIENT_COMMANDS_COMMAND_LINE_H
