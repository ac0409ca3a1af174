// `corvane reg export`: "-" for standard output, and targets that are not regular files.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "addin_settings.h"
#include "command_line.h"
#include "commands.h"
#include "platform/registry.h"
#include "testing/scoped_registry.h"
#include "testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

class RegExportCommandTest : public ::testing::Test {
 protected:
  RegExportCommandTest() {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, kCorvaneSettingsKey, 0, nullptr, 0,
                             KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const char folder[] = "Mailbox/Junk";
    EXPECT_EQ(RegSetValueEx(key, "Spam Folder", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder),
                            sizeof folder),
              ERROR_SUCCESS);
    RegCloseKey(key);
    fs::current_path(work_.path());  // where a file named "-" would appear
  }
  ~RegExportCommandTest() override { fs::current_path(start_); }

  struct Outcome {
    int status = -1;
    std::string err;
  };

  // Runs `corvane reg export FILE` with standard output sent to `output`.
  static Outcome Export(const std::string& file, const std::string& output) {
    const int saved = ::dup(STDOUT_FILENO);
    const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0) << output;
    ::dup2(fd, STDOUT_FILENO);
    ::close(fd);
    CommandLine line;
    line.command = Command::kRegExport;
    line.file = file;
    ::testing::internal::CaptureStderr();
    Outcome outcome;
    outcome.status = RunRegCommand(line);
    outcome.err = ::testing::internal::GetCapturedStderr();
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    return outcome;
  }

  const fs::path start_ = fs::current_path();
  ScopedRegistry registry_;
  TempDir work_;
};

TEST_F(RegExportCommandTest, ADashWritesTheSettingsToStandardOutput) {
  const std::string output = work_.File("stdout.txt");
  const Outcome outcome = Export("-", output);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "corvane: exported the settings to standard output\n");
  std::string expected;
  ASSERT_EQ(RegExportText(&expected), ERROR_SUCCESS);
  EXPECT_EQ(ReadTextFile(output), expected);
  EXPECT_THAT(expected, HasSubstr("\"Spam Folder\"=\"Mailbox/Junk\""));
  EXPECT_FALSE(fs::exists(work_.path() / "-"));
}

// A device or a link to one is never replaced by a file; standard output that cannot take the
// text says why.
TEST_F(RegExportCommandTest, WhatCannotTakeTheExportIsNamedWithItsReason) {
  fs::create_symlink("/dev/null", work_.path() / "quiet.reg");
  struct Case {
    std::string file;
    std::string output;
    std::string why;
  };
  const Case cases[] = {
      {"/dev/null", work_.File("stdout.txt"),
       "cannot export the settings to /dev/null: Cannot write /dev/null: it is a device"},
      {"quiet.reg", work_.File("stdout.txt"),
       "cannot export the settings to quiet.reg: Cannot write quiet.reg (a link to /dev/null): "
       "it is a device"},
      {"-", "/dev/full", "cannot export the settings to standard output: No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Outcome outcome = Export(c.file, c.output);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_THAT(outcome.err, HasSubstr(c.why));
  }
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_TRUE(fs::is_symlink(work_.path() / "quiet.reg"));
}

}  // namespace
