// SHGetFolderPath for the documents folder, in a home of the test's own.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/shell.h"
#include "scoped_environment.h"
#include "testing/temp_dir.h"

namespace {

// Gives the tests a home below a temporary directory, so the real user's configuration plays no
// part.
class FolderPathTest : public ::testing::Test {
 protected:
  // home_ is built from dir_, so dir_ must stay declared before it.
  FolderPathTest() : home_(dir_.path().string() + "/home") {
    environment_.Set("HOME", home_);
    // A value inherited from the host would otherwise send the lookup to another configuration
    // directory.
    environment_.Unset("XDG_CONFIG_HOME");
  }

  // An empty `config` stands for .config in the test's home.
  void WriteUserDirs(const std::string& content, const std::string& config = "") {
    WriteTextFile((config.empty() ? home_ + "/.config" : config) + "/user-dirs.dirs", content);
  }

  // The path SHGetFolderPath gives, or nothing when it fails.
  static std::optional<std::string> Documents(DWORD flags = SHGFP_TYPE_CURRENT) {
    // Filled beforehand, so that a success which wrote nothing would show up as "untouched".
    char path[MAX_PATH] = "untouched";
    if (SHGetFolderPath(nullptr, CSIDL_PERSONAL, nullptr, flags, path) != S_OK) return std::nullopt;
    return std::string(path);
  }

  TempDir dir_;
  std::string home_;
  ScopedEnvironment environment_;
};

TEST_F(FolderPathTest, WithoutUserDirsItIsDocumentsInTheHome) {
  EXPECT_EQ(Documents(), home_ + "/Documents");
}

TEST_F(FolderPathTest, UserDirsNameTheCurrentPlace) {
  WriteUserDirs("XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
  EXPECT_EQ(Documents(), home_ + "/Papers");
  // The default flag leaves the user's file unread, so Papers is not considered.
  EXPECT_EQ(Documents(SHGFP_TYPE_DEFAULT), home_ + "/Documents");
}

TEST_F(FolderPathTest, AnEntryThatIsJustTheHomeIsIgnored) {
  // The value shrinks to the home itself once its slash is dropped, which counts as no entry.
  WriteUserDirs("XDG_DOCUMENTS_DIR=\"$HOME/\"\n");
  EXPECT_EQ(Documents(), home_ + "/Documents");
}

TEST_F(FolderPathTest, UserDirsAreReadFromXdgConfigHomeWhenItIsAbsolute) {
  const std::string config = dir_.path().string() + "/config";
  WriteUserDirs("XDG_DOCUMENTS_DIR=\"/srv/shared\"\n", config);
  // Both files exist with different values, so the result tells which of them was read.
  WriteUserDirs("XDG_DOCUMENTS_DIR=\"$HOME/Fallback\"\n");

  environment_.Set("XDG_CONFIG_HOME", config);
  EXPECT_EQ(Documents(), "/srv/shared");
  // A relative directory is ignored, which brings the file in the home back into use.
  environment_.Set("XDG_CONFIG_HOME", "relative/config");
  EXPECT_EQ(Documents(), home_ + "/Fallback");
}

TEST_F(FolderPathTest, NoHomeFails) {
  environment_.Unset("HOME");
  char path[MAX_PATH] = "untouched";
  EXPECT_EQ(SHGetFolderPath(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path), E_FAIL);
  // The buffer is emptied before HOME is looked at, so even this failure leaves a valid string.
  EXPECT_STREQ(path, "");
  environment_.Set("HOME", "");
  EXPECT_EQ(Documents(), std::nullopt);
  environment_.Set("HOME", "relative/home");
  EXPECT_EQ(Documents(), std::nullopt);
}

TEST_F(FolderPathTest, APathMustFitTheBufferWithItsTerminator) {
  const std::string documents = "/Documents";
  // With MAX_PATH at 260 and 10 characters in "/Documents", this is a slash and 248 letters, 249
  // in all; the folder then has 259 characters.
  const std::string fits = "/" + std::string(MAX_PATH - 2 - documents.size(), 'h');
  environment_.Set("HOME", fits);
  EXPECT_EQ(Documents(), fits + documents);  // 259 characters and the NUL

  // One letter more makes 260 characters, which leaves no room for the terminator.
  environment_.Set("HOME", fits + "h");
  char path[MAX_PATH] = "untouched";
  EXPECT_EQ(SHGetFolderPath(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path), E_FAIL);
  EXPECT_STREQ(path, "");
}

TEST_F(FolderPathTest, UnknownFoldersFlagsAndNullBuffersAreInvalidArguments) {
  char path[MAX_PATH];
  // Each of these calls has a single bad argument, so the refusal can be traced to it.
  EXPECT_EQ(SHGetFolderPath(nullptr, 0x001A, nullptr, SHGFP_TYPE_CURRENT, path), E_INVALIDARG);
  EXPECT_EQ(SHGetFolderPath(nullptr, CSIDL_PERSONAL, nullptr, 7, path), E_INVALIDARG);
  EXPECT_EQ(SHGetFolderPath(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, nullptr),
            E_INVALIDARG);
}

}  // namespace
