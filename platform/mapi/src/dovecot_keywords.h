// Dovecot's keyword letters in Maildir file names.
//
// Dovecot stores IMAP keywords as the letters 'a'..'z' in a message's ":2," flags. The
// letters mean nothing by themselves: each folder's own `dovecot-keywords` file maps them,
// one line "<index> <keyword>" per keyword, index 0 being 'a'. A message moving between
// folders therefore needs its letters translated, or `$Label1` in one folder becomes `$Junk`
// in the other.
#ifndef PLATFORM_MAPI_DOVECOT_KEYWORDS_H
#define PLATFORM_MAPI_DOVECOT_KEYWORDS_H

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace mapi {

inline constexpr std::size_t kKeywordLetters = 26;
inline constexpr const char* kDovecotKeywordsFile = "dovecot-keywords";

// The keyword of each letter; a line that is not "<index> <keyword>" with an index below 26
// is skipped, as Dovecot skips it.
using KeywordTable = std::array<std::optional<std::string>, kKeywordLetters>;
KeywordTable ParseKeywordTable(std::string_view text);

// The file's text for `table`, as Dovecot writes it: one line per keyword, by index.
std::string FormatKeywordTable(const KeywordTable& table);

// The name `fileName` takes when its message moves from the folder at `sourceDirectory` to
// the one at `targetDirectory`. Only keyword letters change, and only when one of the two
// folders has a `dovecot-keywords` file: each letter becomes the target's letter for the same
// keyword; a keyword the target does not know yet is added to its file (at the first free
// index, written under Dovecot's lock); a letter the source does not define, or one for which
// the target has no free letter left, is dropped. The flags stay in ASCII order.
std::string TranslateKeywordLetters(std::string_view sourceDirectory,
                                    std::string_view targetDirectory, std::string_view fileName);

}  // namespace mapi

#endif  // PLATFORM_MAPI_DOVECOT_KEYWORDS_H
