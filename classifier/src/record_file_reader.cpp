/*
 * Scans a record file in one pass, counting records and tokens independently: quotes only decide
 * whether a carriage return ends a record, and tokens inside them count as well.
 */
#include "record_file_reader.h"

#include <fstream>
#include <string_view>

#include "stream_chunks.h"
#include "token_characters.h"

namespace quastor {

namespace {

void WriteLinesTrace(std::ostream& trace, std::uint32_t recordCount) {
  if (!trace) return;  // a failed stream takes nothing: no line is made for it
  const std::string line = "Lines: " + std::to_string(recordCount) + "\n";
  trace.write(line.data(), static_cast<std::streamsize>(line.size()));
  trace.flush();
}

}  // namespace

void RecordFileReader::ReadRecordFile(const std::string& path, std::ostream& trace) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return;
  // Kept outside the callback, so a token split between two chunks is joined before it is counted.
  std::string pending;
  ReadStreamInChunks(file, [&](const char* data, std::size_t size) {
    for (const char* p = data; p != data + size; ++p) {
      const char c = *p;
      if (c == '\r' && !inQuotes_) WriteLinesTrace(trace, ++recordCount_);
      if (c == '"') inQuotes_ = !inQuotes_;
      if (IsTokenByte(c)) {
        pending.push_back(c);
      } else if (!pending.empty()) {
        ++tokenCounts_[pending];
        pending.clear();
      }
    }
  });
}

}  // namespace quastor
