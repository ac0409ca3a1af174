/*
 * Runs real shell commands through RunPasswordCommand and checks both outcomes: the first output
 * line without its line end, or an Error whose text leaks no output.
 */
#include "platform/imap/password_command.h"

#include <gtest/gtest.h>

#include "platform/imap/error.h"

namespace imap {
namespace {

Account WithCommand(const std::string& command) {
  Account account;
  account.name = "work";
  account.password_command = command;
  return account;
}

TEST(PasswordCommandTest, GivesTheFirstLineOfItsOutput) {
  // The doubled backslash leaves \n for the shell's printf to expand.
  EXPECT_EQ(RunPasswordCommand(WithCommand("printf 'p4ss word\\nsecond line\\n'")), "p4ss word");
  EXPECT_EQ(RunPasswordCommand(WithCommand("printf 'crlf\\r\\n'")), "crlf");
  EXPECT_EQ(RunPasswordCommand(WithCommand("printf 'no line end'")), "no line end");
  // Much output after the first line does not block the command.
  EXPECT_EQ(RunPasswordCommand(WithCommand("echo first; head -c 1000000 /dev/zero")), "first");
}

TEST(PasswordCommandTest, FailsWithoutShowingTheOutput) {
  // A nonzero exit after a usable line, an empty first line with text after it, and a shell killed
  // by signal ($$ is its own process id) must all throw.
  for (const char* command : {"echo hunter2; exit 3", "echo; echo hunter2", "kill -9 $$", ""}) {
    try {
      RunPasswordCommand(WithCommand(command));
      ADD_FAILURE() << command;
    } catch (const Error& error) {
      EXPECT_EQ(error.kind(), ErrorKind::kPasswordCommand) << command;
      EXPECT_EQ(std::string(error.what()).find("hunter2"), std::string::npos) << error.what();
      // Searching backwards from position 0 can match only at the start, so this checks a prefix.
      EXPECT_EQ(std::string(error.what()).rfind("IMAP account \"work\": ", 0), 0u) << error.what();
    }
  }
}

}  // namespace
}  // namespace imap
