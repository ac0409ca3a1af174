#include "training_data_file.h"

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

void AppendCorpus(std::string& out, const TokenCorpus& corpus) {
  const TokenCounts& counts = corpus.tokenCounts();
  AppendNumber(out, counts.size());
  out.push_back(' ');
  AppendNumber(out, corpus.messageCount());
  out.append(kLineEnd);
  for (std::size_t i : counts.Sorted()) {
    out.append(counts.KeyAt(i)).push_back(' ');
    AppendNumber(out, counts.ValueAt(i));
    out.append(kLineEnd);
  }
}

bool IsFieldSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Hands out the white-space-separated fields of the file one at a time.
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

  // An unsigned decimal that fits 32 bits, with an optional '+'.
  std::optional<std::uint32_t> Unsigned() {
    std::optional<std::string_view> word = Word();
    if (!word) return std::nullopt;
    std::string_view digits = *word;
    if (digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty() || digits.front() < '0' || digits.front() > '9') return std::nullopt;
    std::uint32_t value = 0;
    const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (parsed.ec != std::errc() || parsed.ptr != digits.data() + digits.size()) return std::nullopt;
    return value;
  }

  // A decimal float; infinities and not-a-number are not numbers here.
  std::optional<float> Float() {
    std::optional<std::string_view> word = Word();
    if (!word) return std::nullopt;
    std::string_view text = *word;
    if (text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    const char first = text.front() == '-' && text.size() > 1 ? text[1] : text.front();
    if (first != '.' && (first < '0' || first > '9')) return std::nullopt;
    float value = 0;
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value,
                                        std::chars_format::general);
    if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size()) return std::nullopt;
    return value;
  }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
};

// Reads one corpus section; false when the content ended or broke off inside it.
bool ReadCorpus(FieldReader& fields, TokenCorpus& corpus) {
  const std::optional<std::uint32_t> entries = fields.Unsigned();
  if (!entries || !fields.Unsigned()) return false;  // the message count is not kept
  for (std::uint32_t i = 0; i < *entries; ++i) {
    const std::optional<std::string_view> token = fields.Word();
    if (!token) return false;
    const std::optional<std::uint32_t> count = fields.Unsigned();
    if (!count) return false;
    corpus.SetCount(*token, *count);
  }
  return true;
}

}  // namespace

std::string FormatTrainingData(const TokenCorpus& nonspamCorpus, const TokenCorpus& spamCorpus,
                               const TokenProbabilities& tokenProbabilities) {
  std::string out;
  const std::size_t entries = nonspamCorpus.tokenCounts().size() +
                              spamCorpus.tokenCounts().size() + tokenProbabilities.size();
  out.reserve(64 + entries * 24);
  AppendCorpus(out, nonspamCorpus);
  AppendCorpus(out, spamCorpus);
  AppendNumber(out, tokenProbabilities.size());
  out.append(kLineEnd);
  for (std::size_t i : tokenProbabilities.Sorted()) {
    out.append(tokenProbabilities.KeyAt(i)).push_back(' ');
    AppendProbability(out, tokenProbabilities.ValueAt(i));
    out.append(kLineEnd);
  }
  return out;
}

void ParseTrainingData(std::string_view content, TokenCorpus& nonspamCorpus,
                       TokenCorpus& spamCorpus, TokenProbabilities& tokenProbabilities) {
  FieldReader fields(content);
  if (!ReadCorpus(fields, nonspamCorpus) || !ReadCorpus(fields, spamCorpus)) return;
  const std::optional<std::uint32_t> entries = fields.Unsigned();
  if (!entries) return;
  for (std::uint32_t i = 0; i < *entries; ++i) {
    const std::optional<std::string_view> token = fields.Word();
    if (!token) return;
    const std::optional<float> probability = fields.Float();
    if (!probability) return;
    tokenProbabilities[*token] = *probability;
  }
}

}  // namespace quastor
