#include "training_data_file.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>

namespace quastor {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

template <typename Number>
void AppendNumber(std::string& out, Number value) {
  char digits[32];
  const auto written = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, written.ptr);
}

void AppendProbability(std::string& out, float value) {
  char digits[32];
  const auto written =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 6);
  out.append(digits, written.ptr);
}

// Gathers the content in `out` and hands it on whenever a piece is full.
class PieceWriter {
 public:
  PieceWriter(std::string& out, const std::function<bool(std::string_view)>& write)
      : out_(out), write_(write) {}

  // Called after each line: hands the piece on once it is full.
  bool LineDone() { return out_.size() < kTrainingDataPiece || Flush(); }
  bool Flush() {
    const bool written = out_.empty() || write_(out_);
    out_.clear();
    return written;
  }
  std::string& out() { return out_; }

 private:
  std::string& out_;
  const std::function<bool(std::string_view)>& write_;
};

bool WriteCorpus(PieceWriter& piece, const TokenCorpus& corpus) {
  std::string& out = piece.out();
  const TokenCounts& counts = corpus.tokenCounts();
  AppendNumber(out, counts.size());
  out.push_back(' ');
  AppendNumber(out, corpus.messageCount());
  out.append(kLineEnd);
  for (std::size_t i : counts.Sorted()) {
    out.append(counts.KeyAt(i)).push_back(' ');
    AppendNumber(out, counts.ValueAt(i));
    out.append(kLineEnd);
    if (!piece.LineDone()) return false;
  }
  return true;
}

bool IsFieldSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// An unsigned decimal that fits 32 bits, with an optional '+'.
std::optional<std::uint32_t> ParseUnsigned(std::string_view digits) {
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty() || digits.front() < '0' || digits.front() > '9') return std::nullopt;
  std::uint32_t value = 0;
  const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (parsed.ec != std::errc() || parsed.ptr != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// A decimal float; infinities and not-a-number are not numbers here.
std::optional<float> ParseFloat(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  const char first = text.front() == '-' && text.size() > 1 ? text[1] : text.front();
  if (first != '.' && (first < '0' || first > '9')) return std::nullopt;
  float value = 0;
  const auto parsed =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

// Hands out the white-space-separated fields of `text` one at a time.
class FieldReader {
 public:
  explicit FieldReader(std::string_view text) : text_(text) {}

  std::optional<std::string_view> Word() {
    std::size_t begin = position_;
    while (begin < text_.size() && IsFieldSpace(text_[begin])) ++begin;
    if (begin == text_.size()) return std::nullopt;
    std::size_t end = begin;
    while (end < text_.size() && !IsFieldSpace(text_[end])) ++end;
    position_ = end;
    return text_.substr(begin, end - begin);
  }

  std::optional<std::uint32_t> Unsigned() {
    const std::optional<std::string_view> word = Word();
    return word ? ParseUnsigned(*word) : std::nullopt;
  }

  // Bytes not read yet.
  std::size_t left() const { return text_.size() - position_; }

  std::optional<float> Float() {
    const std::optional<std::string_view> word = Word();
    return word ? ParseFloat(*word) : std::nullopt;
  }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
};

// How many entries a section that says it has `entries` may be given room for: each takes at
// least three bytes of what is left to read (a token, a blank, a number), so a damaged count
// cannot claim more.
std::size_t RoomFor(std::uint32_t entries, const FieldReader& fields) {
  return std::min<std::size_t>(entries, fields.left() / 3);
}

// Reads one corpus section into `corpus`, or only over it when `corpus` is null; false when
// the content ended or broke off inside it.
bool ReadCorpus(FieldReader& fields, TokenCorpus* corpus) {
  const std::optional<std::uint32_t> entries = fields.Unsigned();
  if (!entries || !fields.Unsigned()) return false;  // the message count is not kept
  if (corpus != nullptr) corpus->Reserve(corpus->tokenCounts().size() + RoomFor(*entries, fields));
  for (std::uint32_t i = 0; i < *entries; ++i) {
    const std::optional<std::string_view> token = fields.Word();
    if (!token) return false;
    const std::optional<std::uint32_t> count = fields.Unsigned();
    if (!count) return false;
    if (corpus != nullptr) corpus->SetCount(*token, *count);
  }
  return true;
}

void ReadTable(FieldReader& fields, TokenProbabilities& tokenProbabilities) {
  const std::optional<std::uint32_t> entries = fields.Unsigned();
  if (!entries) return;
  tokenProbabilities.Reserve(tokenProbabilities.size() + RoomFor(*entries, fields));
  for (std::uint32_t i = 0; i < *entries; ++i) {
    const std::optional<std::string_view> token = fields.Word();
    if (!token) return;
    const std::optional<float> probability = fields.Float();
    if (!probability) return;
    tokenProbabilities[*token] = *probability;
  }
}

// Walks the content a line at a time for the check, splitting each line into its fields.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(text) {}

  // Moves to the next line; false when the content has ended. The line number advances in
  // either case, so that a missing line has a number too.
  bool Next() {
    ++number_;
    fieldCount_ = 0;
    if (position_ >= text_.size()) return false;
    std::size_t end = text_.find('\n', position_);
    if (end == std::string_view::npos) end = text_.size();
    FieldReader fields(text_.substr(position_, end - position_));
    position_ = end + 1;
    while (const std::optional<std::string_view> word = fields.Word()) {
      if (fieldCount_ == kMostFields) {
        ++fieldCount_;  // more than any line has: the count alone says it is wrong
        break;
      }
      fields_[fieldCount_++] = *word;
    }
    return true;
  }

  std::size_t number() const { return number_; }
  std::size_t fieldCount() const { return fieldCount_; }
  std::string_view field(std::size_t i) const { return fields_[i]; }

 private:
  static constexpr std::size_t kMostFields = 2;
  std::string_view text_;
  std::size_t position_ = 0;
  std::size_t number_ = 0;
  std::size_t fieldCount_ = 0;
  std::string_view fields_[kMostFields];
};

constexpr float kLowestProbability = 0.01f;
constexpr float kHighestProbability = 0.99f;

// Checks one corpus section; its message count, or nothing at the first line that is wrong.
std::optional<std::uint32_t> CheckCorpus(LineReader& lines) {
  if (!lines.Next() || lines.fieldCount() != 2) return std::nullopt;
  const std::optional<std::uint32_t> entries = ParseUnsigned(lines.field(0));
  const std::optional<std::uint32_t> messages = ParseUnsigned(lines.field(1));
  if (!entries || !messages) return std::nullopt;
  for (std::uint32_t i = 0; i < *entries; ++i) {
    if (!lines.Next() || lines.fieldCount() != 2 || !ParseUnsigned(lines.field(1))) {
      return std::nullopt;
    }
  }
  return messages;
}

bool CheckTable(LineReader& lines) {
  if (!lines.Next() || lines.fieldCount() != 1) return false;
  const std::optional<std::uint32_t> entries = ParseUnsigned(lines.field(0));
  if (!entries) return false;
  for (std::uint32_t i = 0; i < *entries; ++i) {
    if (!lines.Next() || lines.fieldCount() != 2) return false;
    const std::optional<float> probability = ParseFloat(lines.field(1));
    if (!probability || *probability < kLowestProbability || *probability > kHighestProbability) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string FormatTrainingData(const TokenCorpus& nonspamCorpus, const TokenCorpus& spamCorpus,
                               const TokenProbabilities& tokenProbabilities) {
  std::string content;
  WriteTrainingData(nonspamCorpus, spamCorpus, tokenProbabilities,
                    [&content](std::string_view piece) {
                      content.append(piece);
                      return true;
                    });
  return content;
}

bool WriteTrainingData(const TokenCorpus& nonspamCorpus, const TokenCorpus& spamCorpus,
                       const TokenProbabilities& tokenProbabilities,
                       const std::function<bool(std::string_view)>& write) {
  std::string out;
  out.reserve(kTrainingDataPiece + 4096);  // a piece and a line or two beyond it
  PieceWriter piece(out, write);
  if (!WriteCorpus(piece, nonspamCorpus) || !WriteCorpus(piece, spamCorpus)) return false;
  AppendNumber(out, tokenProbabilities.size());
  out.append(kLineEnd);
  for (std::size_t i : tokenProbabilities.Sorted()) {
    out.append(tokenProbabilities.KeyAt(i)).push_back(' ');
    AppendProbability(out, tokenProbabilities.ValueAt(i));
    out.append(kLineEnd);
    if (!piece.LineDone()) return false;
  }
  return piece.Flush();
}

void ParseTrainingData(std::string_view content, TokenCorpus& nonspamCorpus,
                       TokenCorpus& spamCorpus, TokenProbabilities& tokenProbabilities) {
  FieldReader fields(content);
  if (!ReadCorpus(fields, &nonspamCorpus) || !ReadCorpus(fields, &spamCorpus)) return;
  ReadTable(fields, tokenProbabilities);
}

std::optional<std::size_t> TrainingCorporaLength(std::string_view content) {
  FieldReader fields(content);
  if (!ReadCorpus(fields, nullptr) || !ReadCorpus(fields, nullptr)) return std::nullopt;
  return content.size() - fields.left();
}

void ParseTrainingTable(std::string_view table, TokenProbabilities& tokenProbabilities) {
  FieldReader fields(table);
  ReadTable(fields, tokenProbabilities);
}

TrainingDataCheck CheckTrainingData(std::string_view content) {
  LineReader lines(content);
  TrainingDataCheck check;
  const std::optional<std::uint32_t> nonSpamMessages = CheckCorpus(lines);
  const std::optional<std::uint32_t> spamMessages =
      nonSpamMessages ? CheckCorpus(lines) : std::nullopt;
  bool whole = spamMessages && CheckTable(lines);
  while (whole && lines.Next()) whole = lines.fieldCount() == 0;
  if (!whole) {
    check.state = TrainingDataCheck::State::kDamaged;
    check.damagedLine = lines.number();
    return check;
  }
  check.state = TrainingDataCheck::State::kWhole;
  check.nonSpamMessages = *nonSpamMessages;
  check.spamMessages = *spamMessages;
  return check;
}

}  // namespace quastor
