// The training data file loader on any bytes: whatever it keeps must save and load back to
// the same content, so that a load and a save never lose or change a kept entry.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "training_data_file.h"

namespace {

std::string LoadAndSave(std::string_view content) {
  quastor::TokenCorpus nonspam;
  quastor::TokenCorpus spam;
  quastor::TokenProbabilities probabilities;
  quastor::ParseTrainingData(content, nonspam, spam, probabilities);
  return quastor::FormatTrainingData(nonspam, spam, probabilities);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string saved =
      LoadAndSave(std::string_view(reinterpret_cast<const char*>(data), size));
  if (LoadAndSave(saved) != saved) std::abort();
  return 0;
}
