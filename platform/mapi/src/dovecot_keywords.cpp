/*
 * Carries the lowercase flag letters of a Maildir file name from one folder to another when each
 * folder's keywords file numbers its keywords in its own way. The source table turns a letter into
 * a keyword, and the target table turns that keyword back into a letter. A keyword new to the
 * target is first added to its file under a lock, because the letter depends on the index it gets
 * there. Other flags pass through, and a keyword that ends up without an index in the target is
 * dropped.
 */
#include "dovecot_keywords.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <vector>

#include "maildir_locked_file.h"
#include "util/file_io.h"

namespace mapi {
namespace {

constexpr std::string_view kInfoMarker = ":2,";

bool IsKeywordLetter(char c) { return c >= 'a' && c <= 'z'; }

std::string KeywordsPath(std::string_view folderDirectory) {
  return std::string(folderDirectory) + "/" + kDovecotKeywordsFile;
}

// An unset entry never equals a keyword, so gaps in the table are skipped.
std::optional<std::size_t> IndexOf(const KeywordTable& table, const std::string& keyword) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i] == keyword) return i;
  }
  return std::nullopt;
}

// Adds the keywords of `missing` that `table` lacks, each at the first free index, as long
// as there is one.
void AddKeywords(KeywordTable& table, const std::vector<std::string>& missing) {
  // The lookup is repeated for each keyword because `missing` may name one twice, when two source
  // letters stand for the same keyword. With indexes 0 and 2 taken, the next new keyword gets 1.
  for (const std::string& keyword : missing) {
    if (IndexOf(table, keyword)) continue;
    auto free = std::find(table.begin(), table.end(), std::nullopt);
    if (free == table.end()) return;
    *free = keyword;
  }
}

}  // namespace

// Splits each line at its first space, so "3 Work" sets entry 3 to "Work" and a keyword may itself
// hold spaces. Lines without a name, with anything but a plain number before the space, or with an
// index beyond the table are skipped; of two lines with the same index the later wins.
KeywordTable ParseKeywordTable(std::string_view text) {
  KeywordTable table;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos || space + 1 == line.size()) continue;
    std::size_t index = 0;
    const auto [stop, error] = std::from_chars(line.data(), line.data() + space, index);
    if (error != std::errc() || stop != line.data() + space || index >= table.size()) continue;
    table[index] = std::string(line.substr(space + 1));
  }
  return table;
}

// Unset entries leave no line, so the other keywords keep their indexes and letters already in
// file names stay valid.
std::string FormatKeywordTable(const KeywordTable& table) {
  std::string text;
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i]) text += std::to_string(i) + " " + *table[i] + "\n";
  }
  return text;
}

// With "a" as Work in the source and Home in the target, flags "Sa" become "Sb" once Work is added
// at index 1.
std::string TranslateKeywordLetters(std::string_view sourceDirectory,
                                    std::string_view targetDirectory, std::string_view fileName) {
  const std::size_t info = fileName.find(kInfoMarker);
  if (info == std::string_view::npos) return std::string(fileName);
  const std::string_view flags = fileName.substr(info + kInfoMarker.size());
  if (std::none_of(flags.begin(), flags.end(), IsKeywordLetter)) return std::string(fileName);

  // A file that cannot be read reads as empty.
  std::string sourceText;
  std::string targetText;
  const int sourceError =
      util::ReadWholeFile(KeywordsPath(sourceDirectory), util::Links::kRefuse, &sourceText);
  const int targetError =
      util::ReadWholeFile(KeywordsPath(targetDirectory), util::Links::kRefuse, &targetText);
  // Without a keywords file on either side the letters are no Dovecot keywords: kept as they are.
  if (sourceError == ENOENT && targetError == ENOENT) return std::string(fileName);

  const KeywordTable source = ParseKeywordTable(sourceText);
  KeywordTable target = ParseKeywordTable(targetText);
  std::vector<std::string> keywords;
  std::vector<std::string> missing;
  for (char flag : flags) {
    if (!IsKeywordLetter(flag)) continue;
    const std::optional<std::string>& keyword = source[static_cast<std::size_t>(flag - 'a')];
    if (!keyword) continue;  // undefined in the source: dropped
    keywords.push_back(*keyword);
    if (!IndexOf(target, *keyword)) missing.push_back(*keyword);
  }
  if (!missing.empty()) {
    // The file may have changed since it was read: the lock holder reads it again.
    const int error = RewriteLockedFile(
        KeywordsPath(targetDirectory),
        [&](const std::optional<std::string>& current) -> std::optional<std::string> {
          // Replaces the outer `target`, so the letters below come from the table as it stood
          // under the lock.
          target = ParseKeywordTable(current.value_or(""));
          const KeywordTable before = target;
          AddKeywords(target, missing);
          if (target == before) return std::nullopt;
          return FormatKeywordTable(target);
        });
    // Not written: only the letters the target already had can be given.
    if (error != 0) {
      util::ReadWholeFile(KeywordsPath(targetDirectory), util::Links::kRefuse, &targetText);
      target = ParseKeywordTable(targetText);
    }
  }

  std::string translated;
  for (char flag : flags) {
    if (!IsKeywordLetter(flag)) translated += flag;
  }
  for (const std::string& keyword : keywords) {
    if (std::optional<std::size_t> index = IndexOf(target, keyword)) {
      translated += static_cast<char>('a' + *index);
    }
  }
  // Sorting puts capitals before lowercase letters and brings equal letters together, which
  // std::unique needs to remove them.
  std::sort(translated.begin(), translated.end());
  translated.erase(std::unique(translated.begin(), translated.end()), translated.end());
  return std::string(fileName.substr(0, info + kInfoMarker.size())) + translated;
}

}  // namespace mapi
