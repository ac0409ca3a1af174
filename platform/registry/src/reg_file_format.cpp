/*
 * Turns registry keys and values into the lines of a .reg file, and such text back into a list of
 * changes. Going out, FormatKeyLine and FormatValueLine build text from names, types and raw
 * bytes. Coming in, ParseRegFile hands the text to a RegFileParser, which takes it line by line
 * and adds a RegFileChange for each key or value line it accepts, stopping at the first bad one.
 * Neither direction touches the database. The two sides share the digit table and the escape
 * rules, so a change to a written form needs its match in the parser.
 */
#include "reg_file_format.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

#include "names.h"
#include "platform/registry.h"

namespace registry {
namespace {

constexpr std::size_t kLineWidth = 80;
// Lower case, and in order of value: Hex indexes it to write a digit, and ParseHex takes a digit's
// position in it as its value.
constexpr char kDigits[] = "0123456789abcdef";

std::string Quote(std::string_view text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') quoted += '\\';
    quoted += c;
  }
  return quoted + '"';
}

// Text ending in exactly one NUL, with no other NUL and no line break.
bool IsPlainText(const Bytes& data) {
  // The empty check comes first because back() and end() - 1 need at least one byte. Line breaks
  // are refused because the parser splits the text at them before it looks at quotes, so such a
  // string has to go out as hex.
  return !data.empty() && data.back() == 0 &&
         std::none_of(data.begin(), data.end() - 1,
                      [](BYTE b) { return b == 0 || b == '\r' || b == '\n'; });
}

// Digits are taken from the low end and put in front, going on until the value is used up and the
// minimum is reached: Hex(0, 2) is "00" and Hex(0x1f, 8) is "0000001f".
std::string Hex(std::uint32_t value, int minimumDigits) {
  std::string digits;
  for (int i = 0; i < minimumDigits || value != 0; ++i, value >>= 4) {
    digits.insert(digits.begin(), kDigits[value & 0xF]);
  }
  return digits;
}

// hex: or hex(type): and the bytes, wrapped so that no line passes the width.
void AppendHexForm(std::string* line, DWORD type, const Bytes& data) {
  *line += type == REG_BINARY ? "hex:" : "hex(" + Hex(type, 1) + "):";
  std::size_t column = line->size();
  for (std::size_t i = 0; i < data.size(); ++i) {
    std::string piece = Hex(data[i], 2);
    if (i + 1 < data.size()) piece += ',';
    // The extra 1 keeps room for the backslash. After `"a"=hex:` (8 columns), 23 bytes of three
    // characters reach column 77; one more with its comma would need 77 + 3 + 1 = 81, so the line
    // breaks. The first byte always stays beside the prefix, however long the name is.
    if (i > 0 && column + piece.size() + 1 > kLineWidth) {
      *line += "\\\n  ";
      column = 2;
    }
    *line += piece;
    column += piece.size();
  }
}

// A zero byte anywhere but as the last byte, where it ends a string.
bool HoldsZeroBeforeItsEnd(const Bytes& data) {
  // The search stops before the last byte, and getting end() - 1 back means nothing was found: 61
  // 00 passes, 61 00 62 00 does not. Data with no zero byte at all passes too.
  return !data.empty() && std::find(data.begin(), data.end() - 1, BYTE{0}) != data.end() - 1;
}

std::string_view Trim(std::string_view text) {
  const std::size_t begin = text.find_first_not_of(" \t");
  if (begin == text.npos) return {};
  return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

// Folds only the ASCII letters, whatever the locale; the bytes of other characters must match
// exactly.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

// Removes `prefix` (any letter case) from the front of `text`, if it is there.
bool Consume(std::string_view* text, std::string_view prefix) {
  // On a mismatch `text` is left as it was, so a caller can try one prefix after another on the
  // same text.
  if (text->size() < prefix.size() || !EqualsIgnoringCase(text->substr(0, prefix.size()), prefix)) {
    return false;
  }
  text->remove_prefix(prefix.size());
  return true;
}

// The callers allow at most 8 digits, which just fill the 32 bits, so the shift loses nothing. No
// digits at all is a failure, not zero.
std::optional<std::uint32_t> ParseHex(std::string_view digits, std::size_t maximumDigits) {
  if (digits.empty() || digits.size() > maximumDigits) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : digits) {
    const char* digit = std::find(kDigits, kDigits + 16, c >= 'A' && c <= 'F' ? c + 32 : c);
    if (digit == kDigits + 16) return std::nullopt;
    value = value << 4 | static_cast<std::uint32_t>(digit - kDigits);
  }
  return value;
}

// Reads the quoted string at the front of `text` ('"' first), undoing the \\ and \" escapes.
bool ReadQuoted(std::string_view* text, std::string* out, std::string* what) {
  out->clear();
  // Starts at 1 to step over the opening quote. `text` is cut, just past the closing quote, only
  // on success.
  for (std::size_t i = 1; i < text->size(); ++i) {
    char c = (*text)[i];
    if (c == '"') {
      text->remove_prefix(i + 1);
      return true;
    }
    if (c == '\\') {
      // A backslash as the last character yields a NUL here, which the check of allowed escapes
      // below then refuses.
      c = i + 1 < text->size() ? (*text)[++i] : '\0';
      if (c == '0') {
        *what =
            "a string value cannot hold a zero byte (NUL, written \\0 here): it would end the "
            "value there";
        return false;
      }
      if (c != '\\' && c != '"') {
        *what = "only \\\\ and \\\" may follow a backslash in quotes";
        return false;
      }
    }
    *out += c;
  }
  *what = "the closing quote is missing";
  return false;
}

// Good for one Parse. It keeps a view of the text and a pointer to the caller's list, so both must
// outlive it. Changes are appended as lines are accepted, so after a failure the list may still
// hold those from before the bad line.
class RegFileParser {
 public:
  RegFileParser(std::string_view text, std::vector<RegFileChange>* changes)
      : text_(text), changes_(changes) {}

  bool Parse(std::string* error) {
    bool parsed = ParseHeader();
    while (parsed) {
      const std::optional<std::string_view> next = NextLine();
      if (!next) break;
      lineNumber_ = linesRead_;
      const std::string_view line = Trim(*next);
      if (line.empty() || line[0] == ';') continue;
      if (line[0] == '[') {
        parsed = ParseKey(line);
      } else if (line[0] == '"' || line[0] == '@') {
        parsed = ParseValue(line);
      } else {
        parsed = Fail("expected [key], \"name\"=value or @=value");
      }
    }
    if (!parsed) *error = "line " + std::to_string(lineNumber_) + ": " + what_;
    return parsed;
  }

 private:
  // The next line without its line end; nothing past the end of the text. Lines are read one
  // at a time, so that a file of many lines costs no more than its text.
  std::optional<std::string_view> NextLine() {
    // A position equal to the size still gives one empty line, the one after a final line break.
    // The step to end + 1 then passes the size and ends the reading, also when the last line has
    // no break.
    if (position_ > text_.size()) return std::nullopt;
    std::size_t end = text_.find('\n', position_);
    if (end == text_.npos) end = text_.size();
    std::string_view line = text_.substr(position_, end - position_);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    position_ = end + 1;
    ++linesRead_;
    return line;
  }

  bool Fail(std::string what) {
    what_ = std::move(what);
    return false;
  }

  bool ParseHeader() {
    std::string_view first = NextLine().value_or(std::string_view());
    lineNumber_ = 1;
    Consume(&first, "\xEF\xBB\xBF");  // a byte order mark
    if (Trim(first) != kRegFileHeader) {
      return Fail("not a .reg file: the first line must be \"" + std::string(kRegFileHeader) +
                  "\"");
    }
    return true;
  }

  bool ParseKey(std::string_view line) {
    // A lone "[" fails here too, so the line has at least two characters when the brackets are cut
    // off below.
    if (line.back() != ']') return Fail("a key line must end with ']'");
    std::string_view inner = line.substr(1, line.size() - 2);
    const bool deletion = Consume(&inner, "-");
    const std::string path(inner);
    std::vector<std::string_view> names;
    if (!SplitKeyPath(path.c_str(), &names) || names.empty()) {
      return Fail("the key path \"" + path + "\" has an empty name");
    }
    RegFileChange change;
    change.kind = deletion ? RegFileChange::Kind::kDeleteKey : RegFileChange::Kind::kCreateKey;
    const auto hive = std::find_if(std::begin(kHives), std::end(kHives), [&](const Hive& h) {
      return EqualsIgnoringCase(h.name, names[0]);
    });
    if (hive == std::end(kHives)) {
      return Fail("unknown hive \"" + std::string(names[0]) +
                  "\" (HKEY_CURRENT_USER or HKEY_CLASSES_ROOT)");
    }
    if (deletion && names.size() == 1) return Fail("a hive cannot be deleted");
    change.hive = hive->key;
    // The hive's own name is left out: [HKEY_CURRENT_USER\A\B] gives the path A, B, and a line
    // with the hive alone gives an empty path.
    change.path.assign(names.begin() + 1, names.end());
    changes_->push_back(std::move(change));
    // After a deletion, values are refused until the next key line that creates. So the last key
    // change before any value change is a creation, which ApplyChanges and FirstChangeOutside rely
    // on to know the value's key.
    inKey_ = !deletion;
    return true;
  }

  bool ParseValue(std::string_view line) {
    if (!inKey_) return Fail("a value must follow the [key] line it belongs to");
    RegFileChange change;
    change.kind = RegFileChange::Kind::kSetValue;
    // The name stays empty for @, which is how the key's default value is named; FormatValueLine
    // writes an empty name as @ in turn.
    if (line[0] == '@') {
      line.remove_prefix(1);
    } else if (!ReadQuoted(&line, &change.valueName, &what_)) {
      return false;
    }
    line = Trim(line);
    if (!Consume(&line, "=")) return Fail("expected '=' after the value name");
    line = Trim(line);
    if (line == "-") {
      change.kind = RegFileChange::Kind::kDeleteValue;
    } else if (!line.empty() && line[0] == '"') {
      std::string text;
      if (!ReadQuoted(&line, &text, &what_)) return false;
      if (!Trim(line).empty()) return Fail("unexpected text after the closing quote");
      change.type = REG_SZ;
      change.data.assign(text.begin(), text.end());
      // The stored string includes its ending NUL, so "" becomes one zero byte, and the NUL counts
      // towards the size limit below.
      change.data.push_back(0);
    } else if (Consume(&line, "dword:")) {
      const auto value = ParseHex(line, 8);
      if (!value) return Fail("dword: needs one to eight hexadecimal digits");
      change.type = REG_DWORD;
      // Lowest byte first: dword:00000102 is stored as 02 01 00 00.
      for (int shift = 0; shift < 32; shift += 8)
        change.data.push_back(static_cast<BYTE>(*value >> shift));
    } else if (Consume(&line, "hex")) {
      if (!ParseHexForm(line, &change)) return false;
    } else {
      return Fail("unknown value form (expected \"text\", dword:, hex:, hex(type): or -)");
    }
    if (change.data.size() > kMaxRegValueSize) {
      return Fail("the value is larger than " + std::to_string(kMaxRegValueSize >> 20) +
                  " MiB, the most a value may hold");
    }
    // Checked on the finished bytes, so it also covers strings given as hex(1): or hex(2): and a
    // raw zero byte between quotes, which ReadQuoted lets through.
    if ((change.type == REG_SZ || change.type == REG_EXPAND_SZ) &&
        HoldsZeroBeforeItsEnd(change.data)) {
      return Fail("a string value cannot hold a zero byte (NUL): it would end the value there");
    }
    changes_->push_back(std::move(change));
    return true;
  }

  // After "hex": ":" or "(type):", then bytes separated by commas, continued on the next line
  // after a trailing backslash.
  bool ParseHexForm(std::string_view line, RegFileChange* change) {
    change->type = REG_BINARY;
    if (Consume(&line, "(")) {
      const std::size_t close = line.find(')');
      // Without a ')' this parses all the rest of the line; the check for npos below refuses that
      // case even if the rest is valid hexadecimal.
      const auto type = ParseHex(line.substr(0, close), 8);
      if (close == line.npos || !type) return Fail("hex(type): needs the type in hexadecimal");
      change->type = *type;
      line.remove_prefix(close + 1);
    }
    if (!Consume(&line, ":")) return Fail("expected ':' after hex");
    // A copy, since the pieces of continued data do not lie side by side in the text. Each round
    // drops the backslash and joins the next line without its indentation.
    std::string bytes(line);
    while (!bytes.empty() && bytes.back() == '\\') {
      bytes.pop_back();
      const std::optional<std::string_view> next = NextLine();
      if (!next) return Fail("the data continues past the end of the file");
      bytes += Trim(*next);
    }
    // Nothing after the colon is valid and gives a value of zero bytes. An empty item, as in
    // 01,,02, fails in ParseHex.
    for (std::string_view rest = Trim(bytes); !rest.empty();) {
      const std::size_t comma = rest.find(',');
      const auto byte = ParseHex(Trim(rest.substr(0, comma)), 2);
      if (!byte) return Fail("hexadecimal data must be bytes separated by commas");
      change->data.push_back(static_cast<BYTE>(*byte));
      if (comma == rest.npos) break;
      rest.remove_prefix(comma + 1);
      // Without this check the loop would simply end on the empty rest, and "01," would be
      // accepted.
      if (rest.empty()) return Fail("hexadecimal data must not end with a comma");
    }
    return true;
  }

  const std::string_view text_;
  std::vector<RegFileChange>* changes_;
  std::size_t position_ = 0;  // where the next line starts
  std::size_t linesRead_ = 0;
  std::size_t lineNumber_ = 1;  // of the line being parsed, for errors
  bool inKey_ = false;
  std::string what_;
};

}  // namespace

// Backslashes in the path stay single, unlike those in quoted names: ParseKey takes the text
// between the brackets without undoing escapes.
std::string FormatKeyLine(std::string_view path) { return "[" + std::string(path) + "]\n"; }

// "; Name = 0.9\n" for four bytes of REG_BINARY that hold a finite single-precision number,
// the form settings keep a fraction in; nothing for other data, and for a name that holds a
// control character, which could end the comment's line early.
std::string FloatComment(std::string_view name, DWORD type, const Bytes& data) {
  if (type != REG_BINARY || data.size() != 4) return {};
  if (std::any_of(name.begin(), name.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; })) {
    return {};
  }
  std::uint32_t bits = 0;
  // The lowest byte comes first, so it is shifted in last: 00 00 80 3f becomes 0x3f800000, which
  // is 1.0 and is written as "1".
  for (int i = 3; i >= 0; --i) bits = bits << 8 | data[static_cast<std::size_t>(i)];
  const float number = std::bit_cast<float>(bits);
  if (!std::isfinite(number)) return {};
  char digits[32];
  // Without a precision, to_chars writes the shortest digits that read back as the same float, in
  // any locale. The parser skips the comment; the hex bytes after it are what an import stores.
  const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, number);
  return "; " + std::string(name.empty() ? "@" : name) + " = " + std::string(digits, written.ptr) +
         "\n";
}

// The quoted and dword: forms are used only where they can carry the exact bytes. A REG_SZ without
// its ending NUL goes out as hex(1):, and a REG_DWORD that is not four bytes long as hex(4):.
std::string FormatValueLine(std::string_view name, DWORD type, const Bytes& data) {
  std::string line = FloatComment(name, type, data) + (name.empty() ? "@=" : Quote(name) + "=");
  if (type == REG_SZ && IsPlainText(data)) {
    line += Quote(std::string_view(reinterpret_cast<const char*>(data.data()), data.size() - 1));
  } else if (type == REG_DWORD && data.size() == 4) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | data[static_cast<std::size_t>(i)];
    line += "dword:" + Hex(value, 8);
  } else {
    AppendHexForm(&line, type, data);
  }
  return line + "\n";
}

// Use `changes` only when this returns true; `error` is set only when it returns false.
bool ParseRegFile(std::string_view text, std::vector<RegFileChange>* changes, std::string* error) {
  changes->clear();
  return RegFileParser(text, changes).Parse(error);
}

}  // namespace registry
