/*
 * Readies a filter to score one given message, preferring a training index that opens for the text
 * file's identity, from which only the entries for the message's tokens are taken, and otherwise
 * loading and checking the whole text file.
 */
#include "quastor_training_index.h"

#include <fcntl.h>

#include <optional>

#include "quastor_engine_access.h"
#include "training_index.h"
#include "util/file_io.h"

MessageTrainingLoad LoadTrainingForMessage(Quastor& filter, const std::string& path,
                                           std::string_view message) {
  MessageTrainingLoad load;
  {
    // The identity is taken through one descriptor, so that it describes one file even while
    // a save renames another over the path.
    util::FileDescriptor text;
    const std::optional<quastor::TextFileIdentity> identity =
        util::OpenFile(path, O_RDONLY, util::Links::kFollow, &text) == 0
            ? quastor::IdentityOfOpenFile(text.Get())
            : std::nullopt;
    const std::optional<quastor::TrainingIndex> index =
        identity ? quastor::TrainingIndex::Open(quastor::TrainingIndexPath(path), *identity)
                 : std::nullopt;
    if (index) {
      QuastorEngineAccess::Of(filter).LoadIndexedTrainingFor(*index, message);
      load.fromIndex = true;
      load.check.state = TrainingDataCheck::State::kWhole;
      // An indexed load leaves the engine's corpora empty, so the message counts have to come from
      // the index.
      load.check.nonSpamMessages = index->nonSpamMessages();
      load.check.spamMessages = index->spamMessages();
      return load;
    }
  }
  // Also reached when the text file could not be opened: the path is tried again here, and an
  // error other than a missing file is reported as unreadable.
  load.check = LoadCheckedTrainingData(filter, path);
  return load;
}

std::string TrainingIndexPath(const std::string& path) { return quastor::TrainingIndexPath(path); }
