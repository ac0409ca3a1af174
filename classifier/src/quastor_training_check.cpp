#include "quastor_training_check.h"

#include <fcntl.h>

#include <cerrno>
#include <future>
#include <optional>
#include <string>

#include "quastor_engine_access.h"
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
  // The check reads the content on a thread of its own while the filter loads the same bytes:
  // each parses all of it, and a large training takes a noticeable part of a start. The file
  // is read once, so that its bytes are held once.
  std::future<TrainingDataCheck> checked =
      std::async(std::launch::async | std::launch::deferred,
                 [&content] { return quastor::CheckTrainingData(content); });
  QuastorEngineAccess::Of(filter).LoadTrainingContent(content);
  return checked.get();
}
