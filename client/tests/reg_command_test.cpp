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
#include "platform/mapi_profiles.h"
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
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, kCorvaneSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &key, nullptr),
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

  // Runs `corvane reg export FILE` (with --all when `allKeys`) with standard output sent to
  // `output`.
  static Outcome Export(const std::string& file, const std::string& output, bool allKeys = false) {
    const int saved = ::dup(STDOUT_FILENO);
    const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0) << output;
    ::dup2(fd, STDOUT_FILENO);
    ::close(fd);
    CommandLine line;
    line.command = Command::kRegExport;
    line.file = file;
    line.allKeys = allKeys;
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
  ASSERT_EQ(Export("settings.reg", work_.File("unused.txt")).status, 0);
  EXPECT_THAT(ReadTextFile(output), HasSubstr("\"Spam Folder\"=\"Mailbox/Junk\""));
  EXPECT_EQ(ReadTextFile(output), ReadTextFile(work_.File("settings.reg")));
  EXPECT_FALSE(fs::exists(work_.path() / "-"));
}

// What an export writes by default is what an import takes by default: the add-in's settings
// and the mail profiles, not the registration of add-ins around them; --all writes everything.
// A threshold or a bias comes with its number in a comment, which an import passes over.
TEST_F(RegExportCommandTest, WritesTheSettingsAndProfilesUnlessAskedForAll) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, "CLSID\\{0000}\\InprocServer32", 0, nullptr, 0,
                           KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, kMapiProfilesKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                           nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, kCorvaneSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                           nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const float threshold = 0.95f;
  ASSERT_EQ(RegSetValueEx(key, "Spam Threshold", 0, REG_BINARY,
                          reinterpret_cast<const BYTE*>(&threshold), sizeof threshold),
            ERROR_SUCCESS);
  RegCloseKey(key);

  const std::string settings = work_.File("settings.reg");
  const std::string all = work_.File("all.reg");
  ASSERT_EQ(Export(settings, work_.File("stdout.txt")).status, 0);
  ASSERT_EQ(Export(all, work_.File("stdout.txt"), /*allKeys=*/true).status, 0);
  const struct {
    std::string file;
    bool holdsRegistration;
  } cases[] = {{settings, false}, {all, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string text = ReadTextFile(c.file);
    EXPECT_THAT(text, HasSubstr("[HKEY_CURRENT_USER\\" + std::string(kCorvaneSettingsKey) +
                                "]\n\"Spam Folder\"=\"Mailbox/Junk\"\n"
                                "; Spam Threshold = 0.95\n\"Spam Threshold\"=hex:33,33,73,3f\n"));
    EXPECT_THAT(text, HasSubstr("[HKEY_CURRENT_USER\\" + std::string(kMapiProfilesKey) + "]"));
    EXPECT_EQ(text.find("HKEY_CLASSES_ROOT") != std::string::npos, c.holdsRegistration);
  }

  // The comment is no part of the value: the threshold edited, the old number left in the
  // comment, the import takes the value.
  std::string edited = ReadTextFile(settings);
  edited.replace(edited.find("hex:33,33,73,3f"), 15, "hex:00,00,40,3f");
  WriteTextFile(settings, edited);
  CommandLine import;
  import.command = Command::kRegImport;
  import.file = settings;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RunRegCommand(import), 0) << ::testing::internal::GetCapturedStderr();
  ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kCorvaneSettingsKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  float read = 0;
  DWORD size = sizeof read;
  DWORD type = 0;
  EXPECT_EQ(
      RegQueryValueEx(key, "Spam Threshold", nullptr, &type, reinterpret_cast<BYTE*>(&read), &size),
      ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(read, 0.75f);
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
