// A fresh temporary directory per test, removed with everything in it afterwards.
#ifndef QUASTOR_TEST_DIRECTORY_H
#define QUASTOR_TEST_DIRECTORY_H

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace quastor {

class TestDirectory {
 public:
  TestDirectory() {
    // mkdtemp writes the unique name over the Xs in place, so it needs a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "quastor-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~TestDirectory() {
    std::error_code ignored;
    // A directory without owner rights could not be listed or emptied, so they are added back
    // first. The error_code overloads keep the destructor from throwing.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  // A copy would remove the same directory a second time, possibly while the other object still
  // uses it.
  TestDirectory(const TestDirectory&) = delete;
  TestDirectory& operator=(const TestDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Binary mode keeps \r\n as given. The temporary stream closes at the end of the statement, so the
// content can be read right after.
inline void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// A file that cannot be opened gives an empty string.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace quastor

#endif  // QUASTOR_TEST_DIRECTORY_H
