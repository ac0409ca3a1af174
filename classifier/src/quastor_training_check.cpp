#include "quastor_training_check.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <future>
#include <optional>
#include <string>

#include "file_io.h"
#include "training_data_file.h"

TrainingDataCheck LoadCheckedTrainingData(Quastor& filter, const std::string& path) {
  TrainingDataCheck check;
  quastor::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) {
    if (errno != ENOENT) {
      check.state = TrainingDataCheck::State::kUnreadable;
      check.error = errno;
    }
    return check;
  }
  const std::optional<std::string> content = quastor::ReadToEnd(file.get());
  if (!content) {
    check.state = TrainingDataCheck::State::kUnreadable;
    check.error = errno;
    return check;
  }
  // The descriptor's name in /proc opens the file this descriptor holds, even once another
  // file has been renamed over `path`; without /proc the path itself is the best there is.
  const std::string held = "/proc/self/fd/" + std::to_string(file.get());
  // The check reads the content on a thread of its own while the filter loads the file: each
  // parses all of it, and a large training takes a noticeable part of a start.
  std::future<TrainingDataCheck> checked =
      std::async(std::launch::async | std::launch::deferred,
                 [&content] { return quastor::CheckTrainingData(*content); });
  filter.LoadTrainingData(::access(held.c_str(), R_OK) == 0 ? held : path);
  return checked.get();
}
