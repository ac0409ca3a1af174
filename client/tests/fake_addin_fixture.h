// The fake add-in library (fake_addin/fake_addin.cpp) made ready for one test: a copy of it in
// a fresh registry's temporary directory (a copy of its own, so that every test loads a fresh
// instance of the library), registered with the client, and its log file.
#ifndef CLIENT_TESTS_FAKE_ADDIN_FIXTURE_H
#define CLIENT_TESTS_FAKE_ADDIN_FIXTURE_H

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "addin_registration.h"
#include "testing/temp_dir.h"

inline const AddinDescription kFakeAddin{"Corvane.FakeAddin.1", "Fake", "A fake add-in"};

class FakeAddinLibrary {
 public:
  // `dir` holds the copy and the log.
  explicit FakeAddinLibrary(const TempDir& dir)
      : path_(dir.path() / "libfakeaddin.so"), log_(dir.path() / "fakeaddin.log") {
    std::filesystem::copy_file(CORVANE_FAKE_ADDIN_LIBRARY, path_);
    ::setenv("CORVANE_FAKE_ADDIN_LOG", log_.c_str(), 1);
    for (const char* name : {"CORVANE_FAKE_ADDIN_FAIL", "CORVANE_FAKE_ADDIN_FORGET_SINKS",
                             "CORVANE_FAKE_ADDIN_BUSY", "CORVANE_FAKE_ADDIN_REPORT"}) {
      ::unsetenv(name);
    }
  }
  ~FakeAddinLibrary() {
    for (const char* name :
         {"CORVANE_FAKE_ADDIN_LOG", "CORVANE_FAKE_ADDIN_FAIL", "CORVANE_FAKE_ADDIN_FORGET_SINKS",
          "CORVANE_FAKE_ADDIN_BUSY", "CORVANE_FAKE_ADDIN_REPORT"}) {
      ::unsetenv(name);
    }
  }
  FakeAddinLibrary(const FakeAddinLibrary&) = delete;
  FakeAddinLibrary& operator=(const FakeAddinLibrary&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // The lines the library has logged since the last call, and forgets them.
  std::vector<std::string> TakeLog() const {
    std::istringstream text(ReadTextFile(log_));
    std::filesystem::remove(log_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
  }

 private:
  std::filesystem::path path_;
  std::filesystem::path log_;
};

#endif  // CLIENT_TESTS_FAKE_ADDIN_FIXTURE_H
