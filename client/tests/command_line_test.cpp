#include "command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Parsed {
  ParsedCommandLine result;
  std::string out;
  std::string err;
};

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
  };
  for (const auto& c : cases) {
    const Parsed parsed = Parse(c.arguments);
    ASSERT_TRUE(parsed.result.commandLine) << c.arguments[0] << ": " << parsed.err;
    const CommandLine& line = *parsed.result.commandLine;
    EXPECT_EQ(line.command, c.command) << c.arguments[0];
    EXPECT_EQ(line.output.destination, c.output) << c.arguments[0];
    EXPECT_EQ(line.output.file, c.file) << c.arguments[0];
  }
  EXPECT_EQ(Parse({"reg", "import", "all.reg"}).result.commandLine->file, "all.reg");
}

TEST(CommandLineTest, ReadsProfileArguments) {
  const Parsed add = Parse({"profile", "add", "Work", "/mail/work", "--display-name", "Work Mail"});
  ASSERT_TRUE(add.result.commandLine) << add.err;
  EXPECT_EQ(add.result.commandLine->command, Command::kProfileAdd);
  EXPECT_EQ(add.result.commandLine->profile, "Work");
  EXPECT_EQ(add.result.commandLine->maildir, "/mail/work");
  EXPECT_EQ(add.result.commandLine->displayName, std::optional<std::string>("Work Mail"));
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
  for (const std::vector<const char*>& arguments :
       {std::vector<const char*>{"--console", "train"}, {"train", "--console"},
        {"-q", "--console", "scan"}}) {
    const Parsed parsed = Parse(arguments);
    ASSERT_TRUE(parsed.result.commandLine) << parsed.err;
    EXPECT_TRUE(parsed.result.commandLine->console);
  }
  EXPECT_FALSE(Parse({"train"}).result.commandLine->console);
}

TEST(CommandLineTest, ReadsTheLibraryToRegister) {
  EXPECT_EQ(Parse({"register", "--library", "/x/libpindrel.so"}).result.commandLine->library,
            std::optional<std::string>("/x/libpindrel.so"));
  EXPECT_EQ(Parse({"unregister"}).result.commandLine->library, std::nullopt);
}

TEST(CommandLineTest, RefusesWhatItCannotRun) {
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
    EXPECT_FALSE(parsed.result.commandLine) << (arguments.empty() ? "" : arguments[0]);
    EXPECT_EQ(parsed.result.exitCode, 2);
    EXPECT_FALSE(parsed.err.empty());
  }
}

TEST(CommandLineTest, HelpIsNoError) {
  for (const std::vector<const char*>& arguments :
       {std::vector<const char*>{"--help"}, {"scan", "--help"}, {"profile", "add", "--help"}}) {
    const Parsed parsed = Parse(arguments);
    EXPECT_FALSE(parsed.result.commandLine);
    EXPECT_EQ(parsed.result.exitCode, 0);
    EXPECT_NE(parsed.out.find("Usage: corvane"), std::string::npos) << parsed.out;
  }
}

}  // namespace
