/*
 * Turns the program's arguments into a CommandLine to run, or into an exit code when there is
 * nothing to run. ParseCommandLine declares the commands and options with CLI11 and binds most
 * options directly to fields of one local CommandLine; the callback of the chosen command records
 * which one it was while app.parse runs. The false positive limit and the output destination need
 * converting or combining, so they wait in local variables until parsing has succeeded. When
 * parsing throws, UnknownCommand first looks for a mistyped command, and CLI11 reports everything
 * else.
 */
#include "command_line.h"

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <exception>
#include <ostream>
#include <string>
#include <vector>

#include "corvane/version.h"
#include "nearest_name.h"

namespace {

// Every failed parse ends with this status, whatever code CLI11 has for that kind of mistake.
constexpr int kUsageError = 2;

// After a failed parse: when a word stood where a command was wanted (no command chosen at the
// deepest level reached, which has commands of its own), the sentence that says it is none and
// names the command it is nearest to. Empty for every other mistake, which CLI11 words itself.
std::string UnknownCommand(const CLI::App& app) {
  const CLI::App* level = &app;
  std::string chosen;
  // Without an argument, get_subcommands lists the commands that the parse reached, so this walks
  // down to the deepest one. For `corvane profile lst` it stops at profile, with "profile " in
  // chosen.
  while (!level->get_subcommands().empty()) {
    level = level->get_subcommands().front();
    chosen += level->get_name() + " ";
  }
  // With a filter, get_subcommands goes through the declared commands instead; accepting each of
  // them gives the names that were possible at this level. A command such as scan has none, so a
  // stray word after it is left to CLI11's own message.
  const std::vector<const CLI::App*> commands =
      level->get_subcommands([](const CLI::App*) { return true; });
  if (commands.empty()) return {};
  std::string word;
  // remaining(true) also gathers what nested commands left over. Words that begin with a dash are
  // options, so `corvane --bogus scna` picks scna.
  for (const std::string& argument : app.remaining(true)) {
    if (!argument.starts_with('-')) {
      word = argument;
      break;
    }
  }
  // No stray word, as with `corvane profile` alone: a command is absent rather than misspelt.
  if (word.empty()) return {};
  std::vector<std::string> names;
  for (const CLI::App* command : commands) names.push_back(command->get_name());
  const std::optional<std::string> nearest = NearestName(word, names);
  // If list is found nearest to lst, this gives "corvane: unknown command profile lst; did you
  // mean profile list?". At the top level chosen is empty, otherwise it ends in a space, so the
  // parts join without further separators.
  return "corvane: unknown command " + chosen + word + "; " +
         (nearest ? "did you mean " + chosen + *nearest + "?"
                  : "`corvane " + chosen + "--help` lists the commands");
}

}  // namespace

bool DisplayPresent() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    // A variable that is set but empty counts as unset, so DISPLAY= alone is no display.
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv, std::ostream& out,
                                   std::ostream& err) {
  // The options keep references to this object and to the locals below, and CLI11 writes through
  // them during app.parse, so they must all outlive that call.
  CommandLine line;
  CLI::App app{
      "corvane: a mail client for your Maildir that runs the Corvane spam filter add-in.\n"
      "Its own messages go to standard error; standard output carries the filter's trace "
      "lines."};
  app.name("corvane");
  // On a desktop, corvane alone opens the explorer window.
  app.require_subcommand(DisplayPresent() ? 0 : 1, 1);
  // CommandLine itself starts with kScan, so the default is set here. It survives only when no
  // command is given, since the callback of a chosen command overwrites it.
  line.command = Command::kExplorer;
  // Lets global options stand after a command, as in `corvane scan --quiet`. Subcommands copy this
  // setting from their parent when they are added, so it has to come before the first
  // add_subcommand.
  app.fallthrough();
  // Without a command, as packaging tools and users ask for it; exits 0.
  app.set_version_flag("--version", "corvane " + std::string(kCorvaneVersion),
                       "Print the version and exit");

  std::string outputFile;
  CLI::Option* output =
      app.add_option("--output", outputFile,
                     "Send standard output (the filter's trace lines) to FILE, appending, or to "
                     "the terminal with -; by default a pipe or a file keeps them, a terminal "
                     "only with --trace, and watch nowhere")
          ->type_name("FILE|-");
  bool discard = false;
  CLI::Option* quiet = app.add_flag("--quiet,-q", discard, "Discard standard output");
  // Together with the exclusions on --trace, this lets at most one of the three output options
  // through, so the order in which they are tested after parsing does not matter.
  output->excludes(quiet);
  bool trace = false;
  app.add_flag("--trace", trace,
               "Keep the filter's trace lines on standard output, also on a terminal (as "
               "--output -)")
      ->excludes(output)
      ->excludes(quiet);
  app.add_flag("--console", line.console,
               "Show windows (the options sheet, questions, the training's progress) on the "
               "terminal even when a desktop is there");

  // Makes the callback for one command. The command is copied into it, while line is held by
  // reference, so the callback changes the object that the result is built from.
  const auto setCommand = [&line](Command command) {
    return [&line, command] { line.command = command; };
  };

  app.add_subcommand("scan", "Scan the unread mail of the Inbox and move spam to the spam folder")
      ->callback(setCommand(Command::kScan));
  app.add_subcommand("train", "Train the filter from the spam folder and the nonspam folders")
      ->callback(setCommand(Command::kTrain));
  app.add_subcommand("explorer",
                     "Open the mail client's window with your folders, your mail and the "
                     "Corvane buttons (the default on a desktop)")
      ->callback(setCommand(Command::kExplorer));
  CLI::App* watch = app.add_subcommand(
      "watch",
      "Stay connected and scan whenever mail arrives in the Inbox, and retrain when the "
      "training folders change, until interrupted (Ctrl-C) or terminated");
  // retrainDelay stays empty when the option is absent, which keeps "use the setting" apart from
  // an explicit 0. The upper bound is 86400 * 365 = 31,536,000 seconds, or one year.
  watch
      ->add_option("--retrain-delay", line.retrainDelay,
                   "Retrain once the training folders have been quiet this long after a change "
                   "(default: the setting Retrain Delay, else 60; 0: never)")
      ->type_name("SECONDS")
      ->check(CLI::Range(0u, 86400u * 365u));
  watch->callback(setCommand(Command::kWatch));
  app.add_subcommand("options",
                     "Show the options sheet of the spam filter: on a desktop as a window, on a "
                     "terminal as a form (type help there), from a pipe one command a line")
      ->callback(setCommand(Command::kOptions));

  const std::string libraryHelp =
      "The add-in library (default: libpindrel.so beside corvane, or in its installed library "
      "folder)";
  CLI::App* registration =
      app.add_subcommand("register", "Register the Corvane add-in so that corvane loads it");
  // register and unregister fill the same field; at most one command is accepted per parse, so
  // they cannot overwrite each other.
  registration->add_option("--library", line.library, libraryHelp);
  registration->callback(setCommand(Command::kRegister));
  CLI::App* unregistration = app.add_subcommand("unregister", "Unregister the Corvane add-in");
  unregistration->add_option("--library", line.library, libraryHelp);
  unregistration->callback(setCommand(Command::kUnregister));

  CLI::App* profile = app.add_subcommand("profile", "Manage mail profiles: a name and a Maildir");
  // Exactly one nested command is required, so profile needs no callback of its own.
  profile->require_subcommand(1);
  profile->add_subcommand("list", "List the profiles; * marks the default")
      ->callback(setCommand(Command::kProfileList));
  CLI::App* add = profile->add_subcommand("add", "Add a profile, or change one");
  add->add_option("name", line.profile, "The profile's name")->required();
  add->add_option("maildir", line.maildir,
                  "The Maildir it opens, or an IMAP account: imaps://USER@HOST[:PORT] or "
                  "imap://USER@HOST[:PORT] (STARTTLS)")
      ->required();
  // Has to be declared before --oauth2-token-command, whose excludes looks this option up by name
  // and throws if it does not exist yet.
  add->add_option("--password-command", line.imap.passwordCommand,
                  "IMAP: a command whose first line of output is the password (never stored; "
                  "without it the password comes from the desktop's keyring or is asked for)");
  add->add_option("--oauth2-token-command", line.imap.oauth2TokenCommand,
                  "IMAP: a command whose first line of output is an OAuth2 bearer token (run "
                  "again when the server refuses it; never stored)")
      ->excludes("--password-command");
  add->add_option("--ca-file", line.imap.caFile, "IMAP: trust this CA file for the account");
  add->add_option("--fingerprint", line.imap.fingerprint,
                  "IMAP: accept exactly the server certificate of this SHA-256 fingerprint");
  add->add_flag("--insecure-plaintext", line.imap.insecurePlaintext,
                "IMAP: no TLS at all, to a loopback address only");
  add->add_option("--display-name", line.displayName,
                  "The name of the mailbox's top folder, which begins folder paths (default: "
                  "Mailbox)");
  add->callback(setCommand(Command::kProfileAdd));
  CLI::App* remove = profile->add_subcommand("remove", "Remove a profile");
  remove->add_option("name", line.profile, "The profile's name")->required();
  remove->add_flag("--force", line.force,
                   "IMAP: remove it even while moves its journal holds cannot be settled (the "
                   "server does not answer); a message may then stay in two mailboxes");
  remove->callback(setCommand(Command::kProfileRemove));
  CLI::App* makeDefault = profile->add_subcommand("default", "Make a profile the default");
  makeDefault->add_option("name", line.profile, "The profile's name")->required();
  makeDefault->callback(setCommand(Command::kProfileDefault));

  CLI::App* reg =
      app.add_subcommand("reg", "Export or import the settings database as a .reg text file");
  reg->require_subcommand(1);
  CLI::App* exportFile = reg->add_subcommand(
      "export",
      "Write the add-in's settings and the mail profiles to FILE (-: standard output), as "
      "import takes them");
  exportFile->add_option("file", line.file, "The .reg file")->required();
  // Export and import share file and allKeys; only the recorded command tells which direction is
  // meant.
  exportFile->add_flag("--all", line.allKeys,
                       "Write the whole database, also the registration of add-ins");
  exportFile->callback(setCommand(Command::kRegExport));
  CLI::App* importFile = reg->add_subcommand(
      "import",
      "Apply FILE to the database; it may change only the add-in's settings and the mail "
      "profiles");
  importFile->add_option("file", line.file, "The .reg file")->required();
  importFile->add_flag("--all", line.allKeys,
                       "Let FILE change any key, also the registration of add-ins (which names "
                       "the library that corvane loads)");
  importFile->callback(setCommand(Command::kRegImport));

  CLI::App* evaluate = app.add_subcommand(
      "evaluate",
      "Tell how well the filter would do on your own mail: k-fold cross-validation over the "
      "spam folder and the nonspam folders, for the current settings and a grid of others, "
      "with the setting that misses the least spam within a limit of wrongly flagged nonspam. "
      "Moves and changes no message");
  evaluate->add_option("--folds", line.folds, "Number of folds (default 5)")
      ->check(CLI::Range(2u, 50u));
  evaluate->add_option("--seed", line.seed, "Seed of the split into folds (default 1)");
  // Kept as text because the option takes a percentage, with or without the sign, while
  // CommandLine holds a fraction. It stays empty when the option is absent, which leaves the
  // default of 0.001 in place.
  std::string maxFalsePositives;
  evaluate
      ->add_option("--max-false-positives", maxFalsePositives,
                   "Largest share of nonspam that the suggestion may wrongly flag, in percent "
                   "(default 0.1%)")
      ->type_name("PERCENT")
      ->check([](const std::string& text) -> std::string {
        // CLI11 takes an empty result as acceptance and any other string as the error text. A
        // single trailing % is dropped from a copy; the stored text keeps it and is stripped again
        // after parsing.
        std::string number = text;
        if (!number.empty() && number.back() == '%') number.pop_back();
        // stod throws on text without a number, such as a lone %, and on numbers that a double
        // cannot hold; both cases fall through to the message below.
        try {
          std::size_t used = 0;
          const double value = std::stod(number, &used);
          // used is the number of characters that stod consumed, so 5x (1 of 2) is refused. The
          // range test also refuses nan, because comparisons with it are false.
          if (used == number.size() && value >= 0.0 && value <= 100.0) return {};
        } catch (const std::exception&) {
        }
        return "must be a percentage from 0 to 100, such as 0.1%";
      });
  evaluate->add_flag("--apply", line.apply,
                     "Write the suggested setting to the filter settings, as the options "
                     "sheet's Filter page does");
  evaluate->callback(setCommand(Command::kEvaluate));

  CLI::App* explain = app.add_subcommand(
      "explain",
      "Show a message's score under the current training and settings, whether a scan would "
      "move it, and the tokens that decided it");
  CLI::Option* messageOption =
      explain->add_option("message", line.message, "A message file, or - for standard input")
          ->type_name("FILE|-");
  CLI::Option* folderOption =
      explain->add_option("--folder", line.folder,
                          "Explain the messages of this folder instead (a folder path such as "
                          "Mailbox/Inbox)");
  // This rules out giving both, and the callback below rules out giving neither, so an accepted
  // explain has exactly one source of messages.
  messageOption->excludes(folderOption);
  explain->add_option("--limit", line.limit, "With --folder: at most N messages (default: all)")
      ->type_name("N")
      ->needs(folderOption);
  explain->add_flag("--json", line.json, "One JSON object per message, one per line");
  // Runs inside app.parse, after the options have been counted. The exception thrown here is a
  // CLI::ParseError, so it reaches the handler below and ends as a usage error like any other.
  explain->callback([&line, messageOption, folderOption] {
    line.command = Command::kExplain;
    if (!*messageOption && !*folderOption) {
      throw CLI::ValidationError("explain", "give a message FILE, - or --folder PATH");
    }
  });

  app.add_subcommand("stats",
                     "Show the training (messages, tokens, its file's size and age), the folders "
                     "it comes from with their messages now, and the last scans")
      ->callback(setCommand(Command::kStats));

  CLI::App* filter = app.add_subcommand(
      "filter",
      "For a delivery agent: read one message on standard input and write it to standard "
      "output with X-Spam-Flag and X-Spam-Status added, scored as a scan scores it; on any "
      "failure the message unchanged and exit status 75");
  filter->add_flag("--score-only", line.scoreOnly,
                   "Write only the X-Spam-Status line; exit 0 for spam, 1 for nonspam");
  filter->callback(setCommand(Command::kFilter));

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Asked before app.exit, which would already print CLI11's own wording.
    if (const std::string unknown = UnknownCommand(app); !unknown.empty()) {
      err << unknown << std::endl;
      return ParsedCommandLine{std::nullopt, kUsageError};
    }
    // --help and --version arrive here as exceptions too: exit prints their text to out and
    // returns 0. Mistakes are printed to err, and their various nonzero codes all become
    // kUsageError.
    const int code = app.exit(e, out, err);
    return ParsedCommandLine{std::nullopt, code == 0 ? 0 : kUsageError};
  }

  if (!maxFalsePositives.empty()) {
    // The validator has accepted this same text, so stod does not throw here. For 0.1% the sign is
    // removed, 0.1 is read and 0.001 is stored.
    if (maxFalsePositives.back() == '%') maxFalsePositives.pop_back();
    line.maxFalsePositiveRate = std::stod(maxFalsePositives) / 100.0;
  }
  // When none of the three options is given, destination stays kCommandDefault and the choice is
  // left to the command.
  if (discard) {
    line.output = {OutputChoice::Destination::kDiscard, {}};
  } else if (trace) {
    line.output = {OutputChoice::Destination::kTerminal, {}};
  } else if (*output) {
    // A lone - stands for the terminal, so a file of that name has to be given as ./-.
    line.output = outputFile == "-" ? OutputChoice{OutputChoice::Destination::kTerminal, {}}
                                    : OutputChoice{OutputChoice::Destination::kFile, outputFile};
  }
  return ParsedCommandLine{line, 0};
}
