/*
 * Turns raw header fields into values a mail window can show or sort by. DisplayHeaderText splits
 * a field into encoded words and plain runs, decodes the words to bytes and converts both to
 * UTF-8, falling back from the declared set to UTF-8, then the body's set, then Latin-1.
 * CharsetParameter extracts a set name from a Content-Type value, in the form that fallback can
 * take. ParseMessageDate works apart from these: it sorts a date's tokens by their shape and
 * computes seconds since 1970 in UTC. The functions keep no state between calls.
 */
#include "header_text.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <vector>

namespace {

// The cast to unsigned char is needed because tolower is undefined for negative values, which
// 8-bit characters have where char is signed.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

std::string LowerCase(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), Lower);
  return lower;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t code = 0;
    if (byte < 0x80) {
      ++i;
      continue;
    }
    // Lead bytes 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII;
    // those above 0xF4 would lie beyond U+10FFFF.
    if (byte >= 0xC2 && byte <= 0xDF) {
      length = 2;
      code = byte & 0x1Fu;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      length = 3;
      code = byte & 0x0Fu;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      length = 4;
      code = byte & 0x07u;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0u) != 0x80u) return false;
      code = (code << 6) | (next & 0x3Fu);
    }
    const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    // Catches what the byte patterns let through: overlong forms (E0 80 80 gives 0, below 0x800),
    // surrogates (ED A0 80 gives 0xD800) and values past the end of Unicode.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

// The last resort of Undeclared, as it cannot fail: every byte is a Latin-1 character. 0xE9
// becomes C3 A9, from 0xC0 | 3 and 0x80 | 0x29.
std::string Latin1ToUtf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      text += c;
    } else {
      text += static_cast<char>(0xC0 | (byte >> 6));
      text += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return text;
}

// `bytes` in `charset` as UTF-8; nothing when the set is unknown or the bytes do not fit it.
std::optional<std::string> Convert(std::string_view bytes, const std::string& charset) {
  // An encoded word may name no set and the body may declare none; both end here and leave the
  // choice to the next fallback.
  if (charset.empty()) return std::nullopt;
  const iconv_t converter = iconv_open("UTF-8", charset.c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string input(bytes);
  std::string output;
  std::array<char, 1024> buffer{};
  char* in = input.data();
  std::size_t inLeft = input.size();
  bool fits = true;
  while (inLeft > 0) {
    char* out = buffer.data();
    std::size_t outLeft = buffer.size();
    const std::size_t done = iconv(converter, &in, &inLeft, &out, &outLeft);
    output.append(buffer.data(), buffer.size() - outLeft);
    // E2BIG only means that the buffer is full: iconv has advanced `in`, and the next round goes
    // on from there. Any other error is a byte sequence that is invalid or cut short, and then the
    // whole conversion is given up instead of returning half a text.
    if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
      fits = false;
      break;
    }
  }
  iconv_close(converter);
  if (!fits) return std::nullopt;
  return output;
}

// 8-bit text without a declared set: see the header.
std::string Undeclared(std::string_view bytes, const std::string& bodyCharset) {
  // UTF-8 is tried first because its check is strict: text in another 8-bit set seldom passes it
  // by chance, whereas a single-byte set would accept UTF-8 bytes and garble them.
  if (IsValidUtf8(bytes)) return std::string(bytes);
  if (std::optional<std::string> text = Convert(bytes, bodyCharset)) return *text;
  return Latin1ToUtf8(bytes);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = Lower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Gathers six bits per character and emits a byte once eight are there. "QQ==" gives 16 and 16, so
// bits is 1040 with count 12; 1040 >> 4 is 65, "A", and the four bits left over are dropped.
// Padding ends the input, missing padding is accepted, and any foreign character fails the whole
// word.
std::optional<std::string> DecodeBase64(std::string_view text) {
  std::string bytes;
  unsigned bits = 0;
  int count = 0;
  for (const char c : text) {
    int value = -1;
    if (c >= 'A' && c <= 'Z') value = c - 'A';
    if (c >= 'a' && c <= 'z') value = c - 'a' + 26;
    if (c >= '0' && c <= '9') value = c - '0' + 52;
    if (c == '+') value = 62;
    if (c == '/') value = 63;
    if (c == '=') break;
    if (value < 0) return std::nullopt;
    bits = (bits << 6) | static_cast<unsigned>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes += static_cast<char>((bits >> count) & 0xFFu);
    }
  }
  return bytes;
}

// The "Q" encoding of header words: an underscore is a space, and "=E9" is the byte 14 * 16 + 9 =
// 233. An "=" without two hex digits after it is kept as it stands, so this never fails.
std::string DecodeQ(std::string_view text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '_') {
      bytes += ' ';
    } else if (text[i] == '=' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 &&
               HexDigit(text[i + 2]) >= 0) {
      bytes += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else {
      bytes += text[i];
    }
  }
  return bytes;
}

struct EncodedWord {
  std::string charset;
  std::string bytes;
  std::size_t length = 0;  // of the word in the raw text
};

// The encoded word at the start of `text`, or nothing when there is none.
std::optional<EncodedWord> ReadEncodedWord(std::string_view text) {
  if (!text.starts_with("=?")) return std::nullopt;
  const std::size_t charsetEnd = text.find('?', 2);
  if (charsetEnd == std::string_view::npos || charsetEnd + 2 >= text.size() ||
      text[charsetEnd + 2] != '?') {
    return std::nullopt;
  }
  // The search starts behind the third "?", so that in "=?utf-8?Q?=41?=" the "?=" before "41" is
  // not taken for the end of the word.
  const std::size_t end = text.find("?=", charsetEnd + 3);
  if (end == std::string_view::npos) return std::nullopt;
  const std::string_view payload = text.substr(charsetEnd + 3, end - charsetEnd - 3);
  // An encoded word holds no white space; text that merely looks like one is left to be shown as
  // it is.
  if (std::any_of(payload.begin(), payload.end(), IsBlank)) return std::nullopt;
  EncodedWord word;
  // RFC 2231 allows a language after the set: "utf-8*en".
  word.charset = LowerCase(text.substr(2, charsetEnd - 2));
  word.charset = word.charset.substr(0, word.charset.find('*'));
  const char encoding = Lower(text[charsetEnd + 1]);
  if (encoding == 'b') {
    std::optional<std::string> bytes = DecodeBase64(payload);
    // A word that does not decode counts as no word, so the reader sees its raw text instead of
    // losing it.
    if (!bytes) return std::nullopt;
    word.bytes = std::move(*bytes);
  } else if (encoding == 'q') {
    word.bytes = DecodeQ(payload);
  } else {
    return std::nullopt;
  }
  word.length = end + 2;
  return word;
}

}  // namespace

// At any time wordBytes holds decoded bytes not yet converted, and plain the raw text after them.
// Words are therefore flushed before plain, or the output would change order.
std::string DisplayHeaderText(std::string_view raw, std::string_view bodyCharset) {
  const std::string fallback = LowerCase(bodyCharset);
  std::string text;
  std::string plain;  // undecoded text waiting to be read
  // Adjacent encoded words of one set are joined before they are converted, since a
  // character may be split between two of them.
  std::string wordCharset;
  std::string wordBytes;
  const auto flushWords = [&] {
    if (wordBytes.empty() && wordCharset.empty()) return;
    std::optional<std::string> decoded = Convert(wordBytes, wordCharset);
    text += decoded ? *decoded : Undeclared(wordBytes, fallback);
    wordBytes.clear();
    wordCharset.clear();
  };
  bool afterWord = false;
  std::size_t i = 0;
  while (i < raw.size()) {
    if (std::optional<EncodedWord> word = ReadEncodedWord(raw.substr(i))) {
      // White space between two encoded words is not part of the text.
      const bool onlyBlanks = std::all_of(plain.begin(), plain.end(), IsBlank);
      if (!(afterWord && onlyBlanks)) {
        flushWords();
        text += Undeclared(plain, fallback);
      }
      plain.clear();
      // Bytes of different sets cannot share one conversion, so a change of set ends the joined
      // run. For the first word the flush does nothing.
      if (word->charset != wordCharset) flushWords();
      wordCharset = word->charset;
      wordBytes += word->bytes;
      afterWord = true;
      i += word->length;
      continue;
    }
    // The first visible character after a word shows that the blanks gathered since belong to the
    // text, so they are written out after the word.
    if (afterWord && !IsBlank(raw[i])) {
      flushWords();
      text += Undeclared(plain, fallback);
      plain.clear();
      afterWord = false;
    }
    // Plain text is gathered and converted as a run, since Undeclared needs a multi-byte character
    // whole to recognise it.
    plain += raw[i];
    ++i;
  }
  flushWords();
  text += Undeclared(plain, fallback);
  return text;
}

// Returns the value in lower case, or an empty string when there is none: `text/plain;
// charset="UTF-8"` gives utf-8.
std::string CharsetParameter(std::string_view contentType) {
  const std::string lower = LowerCase(contentType);
  std::size_t at = 0;
  while ((at = lower.find("charset", at)) != std::string::npos) {
    std::size_t i = at + 7;
    // The name must follow a semicolon or blank, so that "x-charset=" or a "charset" inside
    // another value is passed over and the search goes on.
    const bool startsParameter = at > 0 && (lower[at - 1] == ';' || IsBlank(lower[at - 1]));
    while (i < lower.size() && IsBlank(lower[i])) ++i;
    if (!startsParameter || i >= lower.size() || lower[i] != '=') {
      at += 7;
      continue;
    }
    ++i;
    while (i < lower.size() && IsBlank(lower[i])) ++i;
    std::string value;
    if (i < lower.size() && lower[i] == '"') {
      const std::size_t close = lower.find('"', i + 1);
      // A quoted value without its closing quote runs to the end of the text.
      value = lower.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
    } else {
      const std::size_t stop = lower.find_first_of("; \t\r\n", i);
      value = lower.substr(i, stop == std::string::npos ? std::string::npos : stop - i);
    }
    return value;
  }
  return {};
}

namespace {

// Days from 1970-01-01 to the civil date (proleptic Gregorian calendar).
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day) {
  // Years are counted from March, which puts the leap day at the end: January and February belong
  // to the year before.
  year -= month <= 2 ? 1 : 0;
  // Division truncates toward zero, so negative years are shifted first to round down; yearOfEra
  // then stays within 0 to 399.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto yearOfEra = static_cast<unsigned>(year - era * 400);
  const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // An era of 400 years has 146097 days, and 719468 moves day zero to 1970-01-01. For that date
  // year is 1969, era 4, yearOfEra 369, dayOfYear 306 and dayOfEra 135080; 584388 + 135080 -
  // 719468 = 0.
  return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

// `month` must be 1 to 12, as it indexes the table; ParseMessageDate rejects a date without a
// month before it calls this.
unsigned DaysInMonth(std::int64_t year, unsigned month) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
  });
}

int Number(std::string_view digits) {
  int value = 0;
  for (const char c : digits) value = value * 10 + (c - '0');
  return value;
}

// The offset of a zone name in minutes east of UTC, or nothing.
std::optional<int> ZoneOffset(const std::string& name) {
  static const struct {
    const char* name;
    int minutes;
  } kZones[] = {{"ut", 0},        {"utc", 0},       {"gmt", 0},       {"z", 0},
                {"est", -5 * 60}, {"edt", -4 * 60}, {"cst", -6 * 60}, {"cdt", -5 * 60},
                {"mst", -7 * 60}, {"mdt", -6 * 60}, {"pst", -8 * 60}, {"pdt", -7 * 60}};
  // The table is in lower case and the comparison exact, which works because ParseMessageDate
  // lowers its tokens first.
  for (const auto& zone : kZones) {
    if (name == zone.name) return zone.minutes;
  }
  // Military zones other than Z are ambiguous in old mail: read as UTC, as RFC 5322 says.
  if (name.size() == 1 && std::isalpha(static_cast<unsigned char>(name[0])) != 0) return 0;
  return std::nullopt;
}

}  // namespace

std::optional<std::int64_t> ParseMessageDate(std::string_view text) {
  // Tokens, comments left out.
  std::vector<std::string> tokens;
  std::string token;
  // A depth and not a flag, because comments may nest: "(a (b) c)" is skipped whole.
  int comment = 0;
  for (const char c : text) {
    if (c == '(') ++comment;
    if (comment > 0) {
      if (c == ')') --comment;
      continue;
    }
    if (IsBlank(c) || c == ',') {
      if (!token.empty()) tokens.push_back(LowerCase(token));
      token.clear();
    } else {
      token += c;
    }
  }
  if (!token.empty()) tokens.push_back(LowerCase(token));

  static constexpr std::array<const char*, 12> kMonths = {"jan", "feb", "mar", "apr", "may", "jun",
                                                          "jul", "aug", "sep", "oct", "nov", "dec"};
  unsigned month = 0;
  std::vector<std::string> numbers;
  std::optional<std::array<int, 3>> time;
  int zone = 0;
  for (const std::string& part : tokens) {
    const auto named = std::find_if(kMonths.begin(), kMonths.end(), [&](const char* name) {
      // Only the first three letters count, so "June" and "Sept" are understood too.
      return part.size() >= 3 && part.compare(0, 3, name) == 0;
    });
    if (month == 0 && named != kMonths.end() && std::isalpha(static_cast<unsigned char>(part[0]))) {
      month = static_cast<unsigned>(named - kMonths.begin()) + 1;
    } else if (part.find(':') != std::string::npos && !time) {
      std::array<int, 3> hms{0, 0, 0};
      std::size_t start = 0;
      for (int k = 0; k < 3 && start <= part.size(); ++k) {
        const std::size_t colon = part.find(':', start);
        const std::string_view field = std::string_view(part).substr(
            start, colon == std::string::npos ? std::string::npos : colon - start);
        // A malformed time rejects the whole date, rather than passing for midnight.
        if (!AllDigits(field) || field.size() > 2) return std::nullopt;
        hms[static_cast<std::size_t>(k)] = Number(field);
        if (colon == std::string::npos) break;
        start = colon + 1;
      }
      // Second 60 is allowed for leap seconds; 23:59:60 comes out as the following midnight.
      if (hms[0] > 23 || hms[1] > 59 || hms[2] > 60) return std::nullopt;
      time = hms;
    } else if ((part[0] == '+' || part[0] == '-') && part.size() == 5 &&
               AllDigits(std::string_view(part).substr(1))) {
      const int value = Number(std::string_view(part).substr(1));
      // The digits are hours and minutes, not one number: "-0530" gives 530, then 5 * 60 + 30 =
      // 330, negated to -330 minutes.
      zone = (value / 100 * 60 + value % 100) * (part[0] == '-' ? -1 : 1);
    } else if (AllDigits(part)) {
      // Bare numbers are kept in order, day then year, wherever the month stands: "3 Jun 2008" and
      // "Jun 3 11:05:30 2008" read alike.
      numbers.push_back(part);
    } else if (std::optional<int> named_zone = ZoneOffset(part)) {
      zone = *named_zone;
    }
    // Anything else (a day name, say) says nothing about the time.
  }
  if (month == 0 || numbers.size() != 2 || numbers[0].size() > 2) return std::nullopt;
  const int day = Number(numbers[0]);
  std::int64_t year = Number(numbers[1]);
  if (numbers[1].size() <= 2) {
    // Short years follow the rules for old mail: 49 is 2049, 50 is 1950, and a three-digit 108 is
    // 2008.
    year += year < 50 ? 2000 : 1900;
  } else if (year < 1000) {
    year += 1900;
  }
  if (day < 1 || static_cast<unsigned>(day) > DaysInMonth(year, month)) return std::nullopt;
  const std::array<int, 3> hms = time.value_or(std::array<int, 3>{0, 0, 0});
  // The zone is subtracted because local time east of UTC is ahead of it: 1 Jan 1970 01:00 +0100
  // is 3600 - 3600 = 0. A date without a zone is read as UTC, one without a time as midnight.
  return DaysFromCivil(year, month, static_cast<unsigned>(day)) * 86400 + hms[0] * 3600 +
         hms[1] * 60 + hms[2] - static_cast<std::int64_t>(zone) * 60;
}
