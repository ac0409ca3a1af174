// CreateDirectory and the error codes it leaves in GetLastError.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/shell.h"
#include "testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class CreateDirectoryTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return dir_.File(name); }

  // The framework builds a new fixture for each test, so no test sees another's directories.
  TempDir dir_;
};

TEST_F(CreateDirectoryTest, MakesTheDirectoryWithTheUmaskApplied) {
  // The umask belongs to the whole process, so it is put back before the first check. With 027,
  // the requested 0777 becomes 0750.
  const mode_t previous = ::umask(027);
  const BOOL made = CreateDirectory(Path("Corvane").c_str(), nullptr);
  ::umask(previous);

  EXPECT_NE(made, 0);
  struct stat status {};
  // Fatal on failure, since the checks below read what stat filled in.
  ASSERT_EQ(::stat(Path("Corvane").c_str(), &status), 0);
  EXPECT_TRUE(S_ISDIR(status.st_mode));
  EXPECT_EQ(status.st_mode & 0777, 0750u);
}

TEST_F(CreateDirectoryTest, FailuresSayWhyThroughGetLastError) {
  fs::create_directory(Path("existing"));
  WriteTextFile(Path("file"), "data");

  struct Case {
    const char* name;
    std::string path;
    DWORD error;
  };
  // An existing file and an existing directory give the same code, as mkdir reports EEXIST for
  // both. The 300-character name is over the usual limit of 255 for one component.
  const Case cases[] = {
      {"existing directory", Path("existing"), ERROR_ALREADY_EXISTS},
      {"existing file", Path("file"), ERROR_ALREADY_EXISTS},
      {"missing parent", Path("missing/child"), static_cast<DWORD>(ERROR_PATH_NOT_FOUND)},
      {"parent is a file", Path("file/child"), static_cast<DWORD>(ERROR_PATH_NOT_FOUND)},
      {"empty path", "", static_cast<DWORD>(ERROR_PATH_NOT_FOUND)},
      {"name too long", Path(std::string(300, 'n')), ERROR_FILENAME_EXCED_RANGE},
  };
  for (const Case& c : cases) {
    // Cleared before the call, so that a code left by the previous case cannot satisfy the check.
    SetLastError(0);
    EXPECT_EQ(CreateDirectory(c.path.c_str(), nullptr), 0) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
  }
  SetLastError(0);
  // Null is tried apart from the table, because the std::string in Case cannot hold it.
  EXPECT_EQ(CreateDirectory(nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(CreateDirectoryTest, ADirectoryThatMayNotBeWrittenDeniesAccess) {
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser may write everywhere";
  fs::create_directory(Path("locked"));
  // Execute permission stays so that the lookup through the directory succeeds and the missing
  // write permission alone causes the failure.
  fs::permissions(Path("locked"), fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(CreateDirectory(Path("locked/child").c_str(), nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  fs::permissions(Path("locked"), fs::perms::owner_all);
}

}  // namespace
