// The record file reader on any bytes, checked against the format as its header states it:
// records end at a carriage return outside quotes, tokens are runs of token bytes, and what is
// still open at the end of the file is not counted.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "memory_file.h"
#include "record_file_reader.h"
#include "token_characters.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::map<std::string, std::uint32_t> expectedTokens;
  std::uint32_t expectedRecords = 0;
  std::string expectedTrace;
  bool inQuotes = false;
  std::string pending;
  for (std::size_t i = 0; i < size; ++i) {
    const char c = static_cast<char>(data[i]);
    if (c == '\r' && !inQuotes)
      expectedTrace += "Lines: " + std::to_string(++expectedRecords) + "\n";
    if (c == '"') inQuotes = !inQuotes;
    if (quastor::IsTokenByte(c)) {
      pending.push_back(c);
    } else if (!pending.empty()) {
      ++expectedTokens[pending];
      pending.clear();
    }
  }

  const MemoryFile file(data, size);
  quastor::RecordFileReader reader;
  std::ostringstream trace;
  reader.ReadRecordFile(file.path(), trace);

  if (reader.recordCount() != expectedRecords || trace.str() != expectedTrace) std::abort();
  if (reader.tokenCounts().size() != expectedTokens.size()) std::abort();
  for (const auto& [token, count] : expectedTokens) {
    const std::size_t i = reader.tokenCounts().Find(token);
    if (i == quastor::TokenCounts::kNotFound || reader.tokenCounts().ValueAt(i) != count)
      std::abort();
  }
  return 0;
}
