/*
 * Checks what ParseCommandLine makes of a command line, without starting the program. Parse
 * supplies the program's name and two string streams, and returns the result along with what was
 * written to each. A result either holds a command line to run or holds none, and then the exit
 * code tells why: 2 for a refusal, explained on the error stream, and 0 for help or the version,
 * written to the output stream. Where the outcome could depend on a desktop, the tests set the
 * display variables themselves.
 */
#include "command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "corvane/version.h"
#include "testing/scoped_environment.h"

namespace {

struct Parsed {
  ParsedCommandLine result;
  std::string out;
  std::string err;
};

// The vector is taken by value so that the program's name can be put in front as argv[0], where a
// parser expects it. No null pointer closes the array, so the count passed along is what bounds
// it.
Parsed Parse(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "corvane");
  std::ostringstream out;
  std::ostringstream err;
  ParsedCommandLine result =
      ParseCommandLine(static_cast<int>(arguments.size()), arguments.data(), out, err);
  return {std::move(result), out.str(), err.str()};
}

using Destination = OutputChoice::Destination;

TEST(CommandLineTest, ReadsEveryCommandAndItsArguments) {
  // Options are tried before and after the command. `--output -` means the terminal, `--output`
  // with a name means that file, and `--quiet` discards the output; with none of them the
  // command's own default holds.
  const struct {
    std::vector<const char*> arguments;
    Command command;
    Destination output;
    std::string file;
  } cases[] = {
      {{"scan"}, Command::kScan, Destination::kCommandDefault, ""},
      {{"train", "--quiet"}, Command::kTrain, Destination::kDiscard, ""},
      {{"-q", "watch"}, Command::kWatch, Destination::kDiscard, ""},
      {{"options"}, Command::kOptions, Destination::kCommandDefault, ""},
      {{"--output", "-", "watch"}, Command::kWatch, Destination::kTerminal, ""},
      {{"scan", "--output", "trace.txt"}, Command::kScan, Destination::kFile, "trace.txt"},
      {{"register"}, Command::kRegister, Destination::kCommandDefault, ""},
      {{"unregister"}, Command::kUnregister, Destination::kCommandDefault, ""},
      {{"profile", "list"}, Command::kProfileList, Destination::kCommandDefault, ""},
      {{"reg", "export", "all.reg"}, Command::kRegExport, Destination::kCommandDefault, ""},
      {{"reg", "import", "all.reg"}, Command::kRegImport, Destination::kCommandDefault, ""},
      {{"evaluate"}, Command::kEvaluate, Destination::kCommandDefault, ""},
      {{"explain", "m.eml"}, Command::kExplain, Destination::kCommandDefault, ""},
      {{"stats"}, Command::kStats, Destination::kCommandDefault, ""},
  };
  for (const auto& c : cases) {
    const Parsed parsed = Parse(c.arguments);
    // ASSERT rather than EXPECT: it ends the test here, before an empty optional is dereferenced
    // on the next line.
    ASSERT_TRUE(parsed.result.commandLine) << c.arguments[0] << ": " << parsed.err;
    const CommandLine& line = *parsed.result.commandLine;
    EXPECT_EQ(line.command, c.command) << c.arguments[0];
    EXPECT_EQ(line.output.destination, c.output) << c.arguments[0];
    EXPECT_EQ(line.output.file, c.file) << c.arguments[0];
  }
  // The file of `reg` is an argument of its own, apart from `output.file`, which the table expects
  // to stay empty for these commands. A `-` is handed on as it is.
  EXPECT_EQ(Parse({"reg", "import", "all.reg"}).result.commandLine->file, "all.reg");
  EXPECT_EQ(Parse({"reg", "export", "-"}).result.commandLine->file, "-");
}

TEST(CommandLineTest, ReadsEvaluateAndExplainArguments) {
  const Parsed plain = Parse({"evaluate"});
  ASSERT_TRUE(plain.result.commandLine) << plain.err;
  // The defaults when no option is given: 5 folds, a rate of 0.001 (0.1 percent), and nothing
  // applied.
  EXPECT_EQ(plain.result.commandLine->folds, 5u);
  EXPECT_DOUBLE_EQ(plain.result.commandLine->maxFalsePositiveRate, 0.001);
  EXPECT_FALSE(plain.result.commandLine->apply);
  const Parsed evaluate = Parse(
      {"evaluate", "--folds", "10", "--seed", "3", "--max-false-positives", "0.5%", "--apply"});
  ASSERT_TRUE(evaluate.result.commandLine) << evaluate.err;
  EXPECT_EQ(evaluate.result.commandLine->folds, 10u);
  EXPECT_EQ(evaluate.result.commandLine->seed, 3u);
  EXPECT_DOUBLE_EQ(evaluate.result.commandLine->maxFalsePositiveRate, 0.005);
  EXPECT_TRUE(evaluate.result.commandLine->apply);
  // A bare number is a percentage too: "2" gives 0.02, just as "0.5%" gave 0.005 above.
  EXPECT_DOUBLE_EQ(
      Parse({"evaluate", "--max-false-positives", "2"}).result.commandLine->maxFalsePositiveRate,
      0.02);

  // `explain` takes either one message or a folder; `--limit` goes with the folder only, as the
  // refused cases below show.
  const Parsed folder = Parse({"explain", "--folder", "Mailbox/Inbox", "--limit", "3", "--json"});
  ASSERT_TRUE(folder.result.commandLine) << folder.err;
  EXPECT_EQ(folder.result.commandLine->folder, "Mailbox/Inbox");
  EXPECT_EQ(folder.result.commandLine->limit, 3u);
  EXPECT_TRUE(folder.result.commandLine->json);
  EXPECT_EQ(Parse({"explain", "-"}).result.commandLine->message, "-");

  // Refused are: neither a message nor a folder, both at once, a limit without a folder, a single
  // fold (which would leave nothing to train on), and a rate that is negative or no number.
  for (const std::vector<const char*>& wrong : std::vector<std::vector<const char*>>{
           {"explain"},
           {"explain", "m.eml", "--folder", "Mailbox/Inbox"},
           {"explain", "m.eml", "--limit", "3"},
           {"evaluate", "--folds", "1"},
           {"evaluate", "--max-false-positives", "-1"},
           {"evaluate", "--max-false-positives", "lots"},
       }) {
    // Several rows begin with the same word, so a failure is labelled with the row's last
    // argument.
    const Parsed parsed = Parse(wrong);
    EXPECT_FALSE(parsed.result.commandLine) << wrong.back();
    EXPECT_EQ(parsed.result.exitCode, 2) << wrong.back();
  }
}

TEST(CommandLineTest, ReadsProfileArguments) {
  const Parsed add = Parse({"profile", "add", "Work", "/mail/work", "--display-name", "Work Mail"});
  ASSERT_TRUE(add.result.commandLine) << add.err;
  EXPECT_EQ(add.result.commandLine->command, Command::kProfileAdd);
  EXPECT_EQ(add.result.commandLine->profile, "Work");
  EXPECT_EQ(add.result.commandLine->maildir, "/mail/work");
  EXPECT_EQ(add.result.commandLine->displayName, std::optional<std::string>("Work Mail"));
  // Without `--display-name` the field stays unset, which a caller can tell from a name given as
  // empty.
  EXPECT_EQ(Parse({"profile", "add", "Work", "/m"}).result.commandLine->displayName, std::nullopt);

  for (const auto& [word, command] : {std::pair{"remove", Command::kProfileRemove},
                                      std::pair{"default", Command::kProfileDefault}}) {
    const Parsed parsed = Parse({"profile", word, "Work"});
    ASSERT_TRUE(parsed.result.commandLine) << word;
    EXPECT_EQ(parsed.result.commandLine->command, command);
    EXPECT_EQ(parsed.result.commandLine->profile, "Work");
  }
}

TEST(CommandLineTest, ConsoleForcesTheConsoleForAnyCommand) {
  // The first element spells out its type, from which the type of the whole list is deduced; the
  // plain braces after it could not provide one.
  for (const std::vector<const char*>& arguments : {std::vector<const char*>{"--console", "train"},
                                                    {"train", "--console"},
                                                    {"-q", "--console", "scan"}}) {
    const Parsed parsed = Parse(arguments);
    ASSERT_TRUE(parsed.result.commandLine) << parsed.err;
    EXPECT_TRUE(parsed.result.commandLine->console);
  }
  EXPECT_FALSE(Parse({"train"}).result.commandLine->console);
}

TEST(CommandLineTest, ReadsTheLibraryToRegister) {
  // The option sets a path only where it is given; without it the field is unset, so that the
  // command can choose. `scan` refuses the same option, as RefusesWhatItCannotRun checks.
  EXPECT_EQ(Parse({"register", "--library", "/x/libpindrel.so"}).result.commandLine->library,
            std::optional<std::string>("/x/libpindrel.so"));
  EXPECT_EQ(Parse({"unregister"}).result.commandLine->library, std::nullopt);
}

// No display: a terminal or a server.
struct NoDisplay {
  // A null value unsets the variable. All three have to go, because each of them alone is enough
  // to count as a display.
  ScopedEnvironment display{"DISPLAY", nullptr};
  ScopedEnvironment wayland{"WAYLAND_DISPLAY", nullptr};
  ScopedEnvironment platform{"QT_QPA_PLATFORM", nullptr};
};

TEST(CommandLineTest, WithoutACommandOpensTheExplorerOnlyOnADesktop) {
  // One variable is set per row. The last row sets DISPLAY to an empty value, which counts as no
  // display.
  const struct {
    const char* name;
    const char* value;
    bool explorer;
  } cases[] = {
      {"DISPLAY", ":0", true},
      {"WAYLAND_DISPLAY", "wayland-0", true},
      {"QT_QPA_PLATFORM", "offscreen", true},
      {"DISPLAY", "", false},
  };
  for (const auto& c : cases) {
    // The order matters: `none` clears all three variables first, then the row's own is set. The
    // other way round, the row's variable would be cleared again.
    const NoDisplay none;
    const ScopedEnvironment display(c.name, c.value);
    EXPECT_EQ(DisplayPresent(), c.explorer) << c.name;
    // `-q` is an option and no command, so this is still a command line without a command.
    const Parsed parsed = Parse({"-q"});
    ASSERT_EQ(parsed.result.commandLine.has_value(), c.explorer) << c.name << ": " << parsed.err;
    if (c.explorer) {
      EXPECT_EQ(parsed.result.commandLine->command, Command::kExplorer);
    } else {
      EXPECT_EQ(parsed.result.exitCode, 2);
      EXPECT_NE(parsed.err.find("A subcommand is required"), std::string::npos) << parsed.err;
    }
  }
  // Asked for by name, it is the command wherever corvane runs.
  const NoDisplay none;
  // `none` is in force again here, so the command is accepted with no display at all.
  const Parsed named = Parse({"explorer"});
  ASSERT_TRUE(named.result.commandLine) << named.err;
  EXPECT_EQ(named.result.commandLine->command, Command::kExplorer);
}

TEST(CommandLineTest, RefusesWhatItCannotRun) {
  // Needed for the empty row: on a desktop a command line without a command opens the explorer and
  // would not be refused.
  const NoDisplay none;
  // The rows cover a missing or unknown command, two commands at once, options that exclude each
  // other, missing arguments, and an option that belongs to another command.
  const std::vector<std::vector<const char*>> cases = {
      {},
      {"frobnicate"},
      {"scan", "train"},
      {"--quiet", "--output", "x", "scan"},
      {"profile"},
      {"profile", "add", "Work"},
      {"profile", "remove"},
      {"reg", "export"},
      {"scan", "--library", "x"},
  };
  for (const auto& arguments : cases) {
    const Parsed parsed = Parse(arguments);
    // The empty row has no first word to show, and arguments[0] would read past its end.
    EXPECT_FALSE(parsed.result.commandLine) << (arguments.empty() ? "" : arguments[0]);
    EXPECT_EQ(parsed.result.exitCode, 2);
    EXPECT_FALSE(parsed.err.empty());
  }
}

// A word where a command belongs is named as no command, with the one it is nearest to, on a
// desktop too (where corvane alone is a command line of its own).
TEST(CommandLineTest, AnUnknownCommandIsNamedWithTheNearestOne) {
  // Two-word commands are corrected as a whole: `profile lst` leads to `profile list`. A word near
  // to no command gets the pointer to the help instead. A row with an empty `err` has only its
  // refusal and exit code checked.
  const struct {
    std::vector<const char*> arguments;
    std::string err;
  } cases[] = {
      {{"scna"}, "corvane: unknown command scna; did you mean scan?\n"},
      {{"-q", "--output", "x", "trian"}, ""},  // refused as before: --quiet with --output
      {{"--output", "trace.txt", "wacth"}, "corvane: unknown command wacth; did you mean watch?\n"},
      {{"profile", "lst"}, "corvane: unknown command profile lst; did you mean profile list?\n"},
      {{"reg", "exprot", "x.reg"},
       "corvane: unknown command reg exprot; did you mean reg export?\n"},
      {{"frobnicate"},
       "corvane: unknown command frobnicate; `corvane --help` lists the commands\n"},
  };
  // Every row runs with and without a desktop, since a mistyped word must not fall back to the
  // explorer where that is the default. `none` comes first, so DISPLAY is the one variable that
  // differs.
  for (const bool desktop : {false, true}) {
    const NoDisplay none;
    const ScopedEnvironment display("DISPLAY", desktop ? ":0" : nullptr);
    for (const auto& c : cases) {
      const Parsed parsed = Parse(c.arguments);
      EXPECT_FALSE(parsed.result.commandLine) << c.arguments.back();
      EXPECT_EQ(parsed.result.exitCode, 2) << c.arguments.back();
      if (!c.err.empty()) {
        EXPECT_EQ(parsed.err, c.err) << "desktop " << desktop;
      }
    }
  }
  // A word after a command that takes none is no command: CLI11 says it was not expected.
  const Parsed extra = Parse({"scan", "foo"});
  EXPECT_EQ(extra.result.exitCode, 2);
  EXPECT_THAT(extra.err, testing::HasSubstr("not expected: foo"));
}

TEST(CommandLineTest, TraceKeepsTheTraceLinesAndExcludesTheOtherChoices) {
  const Parsed trace = Parse({"--trace", "scan"});
  ASSERT_TRUE(trace.result.commandLine) << trace.err;
  // The same destination that `--output -` gives.
  EXPECT_EQ(trace.result.commandLine->output.destination, Destination::kTerminal);
  for (const std::vector<const char*>& both : std::vector<std::vector<const char*>>{
           {"--trace", "--quiet", "scan"}, {"--trace", "--output", "x", "scan"}}) {
    // The label both[1] is the option that clashes with `--trace`.
    EXPECT_EQ(Parse(both).result.exitCode, 2) << both[1];
  }
  // `--all` takes no value of its own, so `all.reg` remains the file to export to.
  const Parsed all = Parse({"reg", "export", "--all", "all.reg"});
  ASSERT_TRUE(all.result.commandLine) << all.err;
  EXPECT_TRUE(all.result.commandLine->allKeys);
  EXPECT_FALSE(Parse({"reg", "export", "x.reg"}).result.commandLine->allKeys);
}

TEST(CommandLineTest, HelpIsNoError) {
  // Help wins over missing arguments: `profile add --help` is answered, although `profile add`
  // lacks its name and its Maildir.
  for (const std::vector<const char*>& arguments :
       {std::vector<const char*>{"--help"}, {"scan", "--help"}, {"profile", "add", "--help"}}) {
    const Parsed parsed = Parse(arguments);
    // No command line is returned, yet this is no failure; only the exit code 0 sets it apart from
    // a refusal.
    EXPECT_FALSE(parsed.result.commandLine);
    EXPECT_EQ(parsed.result.exitCode, 0);
    EXPECT_NE(parsed.out.find("Usage: corvane"), std::string::npos) << parsed.out;
  }
}

// The pattern has to match the whole text: "1" and "1.2.3" fit, "1.2-rc" does not. The expected
// output is built from kCorvaneVersion, so a new version number needs no change here.
TEST(CommandLineTest, VersionIsNoError) {
  // Version numbers are dotted numbers, as the package's version is.
  EXPECT_THAT(std::string(kCorvaneVersion), testing::MatchesRegex("[0-9]+(\\.[0-9]+)*"));
  for (const std::vector<const char*>& arguments :
       {std::vector<const char*>{"--version"}, {"scan", "--version"}}) {
    const Parsed parsed = Parse(arguments);
    EXPECT_FALSE(parsed.result.commandLine);
    EXPECT_EQ(parsed.result.exitCode, 0);
    // Compared as a whole, line break included, so that nothing else may be printed with the
    // version.
    EXPECT_EQ(parsed.out, "corvane " + std::string(kCorvaneVersion) + "\n");
    EXPECT_EQ(parsed.err, "");
  }
}

}  // namespace
