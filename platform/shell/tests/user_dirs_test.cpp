// Reading one directory out of user-dirs.dirs.
#include "user_dirs.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace shell {
namespace {

// Every case asks for the same variable with /home/ann as home, so only the file content varies.
TEST(UserDirsTest, FindsTheDocumentsDirectory) {
  struct Case {
    const char* name;
    std::string content;
    std::optional<std::string> expected;
  };
  // Cases with a path expect the final value after quotes, escapes, comments and the home prefix
  // are dealt with. Cases with nullopt cover three grounds: the variable is not assigned, the
  // value is not absolute, or it comes to home itself.
  const Case cases[] = {
      {"under home", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n", "/home/ann/Papers"},
      {"braced home", "XDG_DOCUMENTS_DIR=\"${HOME}/Papers\"", "/home/ann/Papers"},
      {"absolute", "XDG_DOCUMENTS_DIR=\"/srv/ann/docs\"\n", "/srv/ann/docs"},
      {"bare word", "XDG_DOCUMENTS_DIR=$HOME/Papers  # mine\n", "/home/ann/Papers"},
      {"trailing slashes", "XDG_DOCUMENTS_DIR=\"$HOME/Papers//\"", "/home/ann/Papers"},
      {"escapes", "XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Papers\\\"\"", "/home/ann/My \"Papers\""},
      {"indented, among others",
       "# written by a tool\n  XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
       "\tXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\r\nXDG_MUSIC_DIR=\"$HOME/Music\"\n",
       "/home/ann/Papers"},
      {"last assignment counts",
       "XDG_DOCUMENTS_DIR=\"$HOME/Old\"\nXDG_DOCUMENTS_DIR=\"$HOME/New\"\n", "/home/ann/New"},
      {"home itself means none", "XDG_DOCUMENTS_DIR=\"$HOME/\"\n", std::nullopt},
      {"home without slash", "XDG_DOCUMENTS_DIR=\"$HOME\"\n", std::nullopt},
      {"home spelt out", "XDG_DOCUMENTS_DIR=\"/home/ann\"\n", std::nullopt},
      {"relative", "XDG_DOCUMENTS_DIR=\"Papers\"\n", std::nullopt},
      {"escaped dollar is no home", "XDG_DOCUMENTS_DIR=\"\\$HOME/Papers\"\n", std::nullopt},
      {"$HOMEWORK is another variable", "XDG_DOCUMENTS_DIR=\"$HOMEWORK/x\"\n", std::nullopt},
      {"commented out", "# XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n", std::nullopt},
      {"longer name", "XDG_DOCUMENTS_DIR_OLD=\"$HOME/Papers\"\n", std::nullopt},
      {"unterminated quote", "XDG_DOCUMENTS_DIR=\"$HOME/Papers", "/home/ann/Papers"},
      {"empty value", "XDG_DOCUMENTS_DIR=\n", std::nullopt},
      {"empty file", "", std::nullopt},
  };
  for (const Case& c : cases) {
    // EXPECT_EQ does not stop the loop, so one run reports each failing case, and the streamed
    // name tells which it was.
    EXPECT_EQ(FindUserDirectory(c.content, "XDG_DOCUMENTS_DIR", "/home/ann"), c.expected) << c.name;
  }
}

// The slash that ends home must not be doubled when the rest of the value is appended:
// "/home/ann/" and "/Papers" give "/home/ann/Papers", and a home of "/" gives "/Papers".
TEST(UserDirsTest, HomeWithTrailingSlashOrAtTheRoot) {
  const std::string content = "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n";
  EXPECT_EQ(FindUserDirectory(content, "XDG_DOCUMENTS_DIR", "/home/ann/"), "/home/ann/Papers");
  EXPECT_EQ(FindUserDirectory(content, "XDG_DOCUMENTS_DIR", "/"), "/Papers");
  // Here the value comes to "/", which is home itself, so it still means no directory although "/"
  // keeps its slash.
  EXPECT_EQ(FindUserDirectory("XDG_DOCUMENTS_DIR=\"$HOME/\"", "XDG_DOCUMENTS_DIR", "/"),
            std::nullopt);
}

}  // namespace
}  // namespace shell
