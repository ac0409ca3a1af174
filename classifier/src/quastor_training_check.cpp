#include "quastor_training_check.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <future>
#include <optional>
#include <string>

#include "training_data_file.h"
#include "util/file_io.h"

TrainingDataCheck LoadCheckedTrainingData(Quastor& filter, const std::string& path) {
  TrainingDataCheck check;
  util::FileDescriptor file;
  if (const int error = util::OpenFile(path, O_RDONLY, util::Links::kFollow, &file)) {
    if (error != ENOENT) {
      check.state = TrainingDataCheck::State::kUnreadable;
      check.error = error;
    }
    return check;
  }
  std::string content;
  if (const int error = util::ReadToEnd(file.Get(), &content)) {
    check.state = TrainingDataCheck::State::kUnreadable;
    check.error = error;
    return check;
  }
  // The descriptor's name in /proc opens the file this descriptor holds, even once another
  // file has been renamed over `path`; without /proc the path itself is the best there is.
  const std::string held = "/proc/self/fd/" + std::to_string(file.Get());
  // The check reads the content on a thread of its own while the filter loads the file: each
  // parses all of it, and a large training takes a noticeable part of a start.
  std::future<TrainingDataCheck> checked =
      std::async(std::launch::async | std::launch::deferred,
                 [&content] { return quastor::CheckTrainingData(content); });
  filter.LoadTrainingData(::access(held.c_str(), R_OK) == 0 ? held : path);
  return checked.get();
}
