// Dovecot's keyword files as Dovecot or anything else left them, and the letter translation
// that every move runs between two folders: a table reads back from its own text; a move
// keeps the message's unique name and its other flags, gives every letter the keyword it had
// in the source, and only ever adds to the target's file.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "dovecot_keywords.h"

namespace {

namespace fs = std::filesystem;
using mapi::KeywordTable;

fs::path* root = nullptr;

bool IsKeywordLetter(char c) { return c >= 'a' && c <= 'z'; }
std::size_t IndexOf(char letter) { return static_cast<std::size_t>(letter - 'a'); }

std::optional<std::string> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void CheckTableReadsBack(std::string_view text) {
  const KeywordTable table = mapi::ParseKeywordTable(text);
  if (mapi::ParseKeywordTable(mapi::FormatKeywordTable(table)) != table) std::abort();
  for (const std::optional<std::string>& keyword : table) {
    if (keyword && (keyword->empty() || keyword->find('\n') != std::string::npos)) std::abort();
  }
}

// The folder's directory with its keywords file holding `text`, or without one.
fs::path MakeFolder(const char* name, const std::optional<std::string>& text) {
  const fs::path directory = *root / name;
  fs::remove_all(directory);
  fs::create_directories(directory);
  if (text) std::ofstream(directory / mapi::kDovecotKeywordsFile, std::ios::binary) << *text;
  return directory;
}

void CheckTranslation(const std::optional<std::string>& sourceText,
                      const std::optional<std::string>& targetText, const std::string& name) {
  const fs::path source = MakeFolder("source", sourceText);
  const fs::path target = MakeFolder("target", targetText);
  const std::string moved = mapi::TranslateKeywordLetters(source.string(), target.string(), name);

  const std::size_t info = name.find(":2,");
  const std::string_view flags =
      info == std::string::npos ? std::string_view() : std::string_view(name).substr(info + 3);
  const bool letters = std::any_of(flags.begin(), flags.end(), IsKeywordLetter);
  if (!letters || (!sourceText && !targetText)) {
    if (moved != name) std::abort();
    return;
  }
  if (moved.substr(0, info + 3) != name.substr(0, info + 3)) std::abort();
  const std::string_view movedFlags = std::string_view(moved).substr(info + 3);
  if (!std::is_sorted(movedFlags.begin(), movedFlags.end()) ||
      std::adjacent_find(movedFlags.begin(), movedFlags.end()) != movedFlags.end()) {
    std::abort();
  }
  std::set<char> others;
  std::set<char> movedOthers;
  for (char c : flags) {
    if (!IsKeywordLetter(c)) others.insert(c);
  }
  for (char c : movedFlags) {
    if (!IsKeywordLetter(c)) movedOthers.insert(c);
  }
  if (others != movedOthers) std::abort();

  if (ReadFile(source / mapi::kDovecotKeywordsFile) != sourceText) std::abort();
  const KeywordTable sourceTable = mapi::ParseKeywordTable(sourceText.value_or(""));
  const KeywordTable before = mapi::ParseKeywordTable(targetText.value_or(""));
  const KeywordTable after =
      mapi::ParseKeywordTable(ReadFile(target / mapi::kDovecotKeywordsFile).value_or(""));
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (before[i] && after[i] != before[i]) std::abort();
  }
  // The keywords the message has, before and after the move.
  std::set<std::string> had;
  for (char c : flags) {
    if (IsKeywordLetter(c) && sourceTable[IndexOf(c)]) had.insert(*sourceTable[IndexOf(c)]);
  }
  std::set<std::string> has;
  for (char c : movedFlags) {
    if (!IsKeywordLetter(c)) continue;
    if (!after[IndexOf(c)] || had.count(*after[IndexOf(c)]) == 0) std::abort();
    has.insert(*after[IndexOf(c)]);
  }
  // Only a keyword for which the target had no letter left may be lost.
  const bool full = std::none_of(after.begin(), after.end(),
                                 [](const std::optional<std::string>& k) { return !k; });
  if (has != had && !full) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  std::string path = (fs::temp_directory_path() / "corvane-fuzz-XXXXXX").string();
  if (::mkdtemp(path.data()) == nullptr) std::abort();
  root = new fs::path(path);
  std::atexit([] {
    std::error_code ignored;
    fs::remove_all(*root, ignored);
  });
  return 0;
}

// The input: the message's file name, then the source's keywords file and the target's, each
// present or not.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  std::string name = input.ConsumeRandomLengthString(64);
  std::erase(name, '/');
  std::erase(name, '\0');
  const bool hasSource = input.ConsumeBool();
  const bool hasTarget = input.ConsumeBool();
  const std::optional<std::string> sourceText =
      hasSource ? std::optional(input.ConsumeRandomLengthString(2000)) : std::nullopt;
  const std::optional<std::string> targetText =
      hasTarget ? std::optional(input.ConsumeRemainingBytesAsString()) : std::nullopt;
  CheckTableReadsBack(sourceText.value_or(""));
  CheckTableReadsBack(targetText.value_or(""));
  if (name.empty()) name = "1.M1P1.host:2,S";
  CheckTranslation(sourceText, targetText, name);
  return 0;
}
