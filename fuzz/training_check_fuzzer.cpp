// The training file's check at start-up on any bytes: it agrees with the load that a program
// runs (LoadCheckedTrainingData on the same file), a file it passes loads whole and saves to a
// file that passes too, and a file that passes stops passing when its last line is cut off,
// damaged at the very line that went missing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "memory_file.h"
#include "quastor.h"
#include "quastor_training_check.h"
#include "training_data_file.h"

namespace {

using State = TrainingDataCheck::State;

bool SameCheck(const TrainingDataCheck& a, const TrainingDataCheck& b) {
  return a.state == b.state && a.error == b.error && a.damagedLine == b.damagedLine &&
         a.nonSpamMessages == b.nonSpamMessages && a.spamMessages == b.spamMessages;
}

std::size_t LineCount(std::string_view content) {
  std::size_t lines = 0;
  for (std::size_t start = 0; start < content.size(); ++lines) {
    const std::size_t end = content.find('\n', start);
    start = end == std::string_view::npos ? content.size() : end + 1;
  }
  return lines;
}

bool IsBlank(std::string_view line) {
  return line.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos;
}

// The content without its last line that is not blank, and that line's number.
std::pair<std::string_view, std::size_t> WithoutLastLine(std::string_view content) {
  std::size_t number = 0;
  std::size_t lastStart = 0;
  std::size_t lastNumber = 0;
  for (std::size_t start = 0; start < content.size();) {
    ++number;
    const std::size_t end = content.find('\n', start);
    const std::size_t next = end == std::string_view::npos ? content.size() : end + 1;
    if (!IsBlank(content.substr(start, next - start))) {
      lastStart = start;
      lastNumber = number;
    }
    start = next;
  }
  return {content.substr(0, lastStart), lastNumber};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view content(reinterpret_cast<const char*>(data), size);
  const TrainingDataCheck check = quastor::CheckTrainingData(content);
  if (check.state != State::kWhole && check.state != State::kDamaged) std::abort();
  if (check.state == State::kDamaged &&
      (check.damagedLine == 0 || check.damagedLine > LineCount(content) + 1 ||
       check.nonSpamMessages != 0 || check.spamMessages != 0)) {
    std::abort();
  }

  const MemoryFile file(data, size);
  Quastor filter;
  if (!SameCheck(LoadCheckedTrainingData(filter, file.path()), check)) std::abort();

  if (check.state != State::kWhole) return 0;
  quastor::TokenCorpus nonspam;
  quastor::TokenCorpus spam;
  quastor::TokenProbabilities probabilities;
  quastor::ParseTrainingData(content, nonspam, spam, probabilities);
  for (std::size_t i = 0; i < probabilities.size(); ++i) {
    if (!(probabilities.ValueAt(i) >= 0.01f && probabilities.ValueAt(i) <= 0.99f)) std::abort();
  }
  const std::string saved = quastor::FormatTrainingData(nonspam, spam, probabilities);
  if (quastor::CheckTrainingData(saved).state != State::kWhole) std::abort();

  const auto [cut, lastLine] = WithoutLastLine(content);
  const TrainingDataCheck cutCheck = quastor::CheckTrainingData(cut);
  if (cutCheck.state != State::kDamaged || cutCheck.damagedLine != lastLine) std::abort();
  return 0;
}
