// RecordFileReader: counts the tokens and records of one record file.
//
// A record file holds one message per record. A carriage return outside double quotes ends a
// record; a double quote switches in and out of quotes (no escapes). Tokens are plain runs of
// token bytes: '.' and ',' always separate here, as do line ends and quotes. A record or token
// still open at the end of the file is not counted.
#ifndef QUASTOR_RECORD_FILE_READER_H
#define QUASTOR_RECORD_FILE_READER_H

#include <cstdint>
#include <ostream>
#include <string>

#include "token_corpus.h"

namespace quastor {

class RecordFileReader {
 public:
  // Reads the file at `path` byte for byte, writing "Lines: <n>" to `trace` (flushed) each time
  // a record ends. A file that cannot be opened leaves the reader empty.
  void ReadRecordFile(const std::string& path, std::ostream& trace);

  TokenCounts& tokenCounts() { return tokenCounts_; }
  std::uint32_t recordCount() const { return recordCount_; }

 private:
  TokenCounts tokenCounts_;
  std::uint32_t recordCount_ = 0;
  bool inQuotes_ = false;
};

}  // namespace quastor

#endif  // QUASTOR_RECORD_FILE_READER_H
