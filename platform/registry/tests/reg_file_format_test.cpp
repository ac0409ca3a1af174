/*
 * Checks the text form of .reg files in both directions, with no registry call. FormatValueLine
 * and FormatKeyLine turn names, types and bytes into lines, and ParseRegFile turns a text back
 * into a list of changes or into a message that names a line. One table pairs values with the
 * lines they must give; it drives the writing test and then, joined under one key line, the
 * reading test, so both directions are held to the same text. The other tests feed the parser
 * wrapped data, spellings written by hand, malformed lines, and strings and sizes it must refuse.
 */
#include "reg_file_format.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "platform/registry.h"

namespace registry {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Adds no NUL. Where a case needs one, its string_view has an explicit length that takes it in: 13
// for Hello, world is twelve characters and the NUL.
Bytes BytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes Sequence(std::size_t size) {
  Bytes data(size);
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<BYTE>(i);
  return data;
}

std::string Header() { return std::string(kRegFileHeader) + "\n\n"; }

struct ValueCase {
  std::string name;
  DWORD type;
  Bytes data;
  std::string line;
};

// Quotes are used for a REG_SZ only when its data ends in its one zero byte and has no line break;
// other data falls back to hex(1), so that reading gives the same bytes. dword: needs exactly four
// bytes, low byte first: 04 03 02 01 is 01020304. The type in hex() is itself hexadecimal, so 11
// is written as b. In Wrapped, 14 characters of name and form, 21 bytes of three characters each
// and the backslash make 78; one more byte would make 81, over a width of 80.
const ValueCase kValueCases[] = {
    {"Text", REG_SZ, BytesOf(std::string_view("Hello, world\0", 13)),
     "\"Text\"=\"Hello, world\"\n"},
    {"", REG_SZ, BytesOf(std::string_view("default\0", 8)), "@=\"default\"\n"},
    {"Say \"hi\"", REG_SZ, BytesOf(std::string_view("C:\\dir\\\"x\"\0", 11)),
     "\"Say \\\"hi\\\"\"=\"C:\\\\dir\\\\\\\"x\\\"\"\n"},
    {"@", REG_SZ, BytesOf(std::string_view("\0", 1)), "\"@\"=\"\"\n"},
    {"Utf8 \xC3\xA4", REG_SZ, BytesOf(std::string_view("\xC3\xA4\t\0", 4)),
     "\"Utf8 \xC3\xA4\"=\"\xC3\xA4\t\"\n"},
    {"NoNul", REG_SZ, BytesOf("ab"), "\"NoNul\"=hex(1):61,62\n"},
    {"TwoNuls", REG_SZ, BytesOf(std::string_view("a\0\0", 3)), "\"TwoNuls\"=hex(1):61,00,00\n"},
    {"Break", REG_SZ, BytesOf(std::string_view("a\nb\0", 4)), "\"Break\"=hex(1):61,0a,62,00\n"},
    {"EmptyText", REG_SZ, {}, "\"EmptyText\"=hex(1):\n"},
    {"Count", REG_DWORD, {0x0A, 0, 0, 0}, "\"Count\"=dword:0000000a\n"},
    {"Max", REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}, "\"Max\"=dword:ffffffff\n"},
    {"Order", REG_DWORD, {0x04, 0x03, 0x02, 0x01}, "\"Order\"=dword:01020304\n"},
    {"ShortDword", REG_DWORD, {1, 2, 3}, "\"ShortDword\"=hex(4):01,02,03\n"},
    {"Blob", REG_BINARY, {0x00, 0x7F, 0xFF}, "\"Blob\"=hex:00,7f,ff\n"},
    {"NoBytes", REG_BINARY, {}, "\"NoBytes\"=hex:\n"},
    // Four bytes of REG_BINARY, as a setting keeps a single-precision number: the number in a
    // comment above, unless it is none or the name could break the comment's line.
    {"Spam Threshold",
     REG_BINARY,
     {0x66, 0x66, 0x66, 0x3F},
     "; Spam Threshold = 0.9\n\"Spam Threshold\"=hex:66,66,66,3f\n"},
    {"", REG_BINARY, {0x00, 0x00, 0x00, 0x40}, "; @ = 2\n@=hex:00,00,00,40\n"},
    {"Negative",
     REG_BINARY,
     {0x00, 0x00, 0x00, 0x80},
     "; Negative = -0\n\"Negative\"=hex:00,00,00,80\n"},
    {"NaN", REG_BINARY, {0x00, 0x00, 0xC0, 0x7F}, "\"NaN\"=hex:00,00,c0,7f\n"},
    {"Tab\tname", REG_BINARY, {0x66, 0x66, 0x66, 0x3F}, "\"Tab\tname\"=hex:66,66,66,3f\n"},
    {"DwordStays", REG_DWORD, {0x66, 0x66, 0x66, 0x3F}, "\"DwordStays\"=dword:3f666666\n"},
    {"Path", REG_EXPAND_SZ, BytesOf(std::string_view("%A%\0", 4)), "\"Path\"=hex(2):25,41,25,00\n"},
    {"None", REG_NONE, {1}, "\"None\"=hex(0):01\n"},
    {"Quad", 11, {1, 0, 0, 0, 0, 0, 0, 0}, "\"Quad\"=hex(b):01,00,00,00,00,00,00,00\n"},
    {"Big", 0xFFFFFFFF, {1}, "\"Big\"=hex(ffffffff):01\n"},
    {"Wrapped", REG_BINARY, Sequence(30),
     "\"Wrapped\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,\\\n"
     "  15,16,17,18,19,1a,1b,1c,1d\n"},
};

TEST(RegFileFormat, WritesEachValueInItsForm) {
  for (const ValueCase& c : kValueCases) {
    EXPECT_EQ(FormatValueLine(c.name, c.type, c.data), c.line) << c.name;
  }
  // A ] inside a key name is written as it is, so a reader has to take the last one as the end.
  EXPECT_EQ(FormatKeyLine("HKEY_CURRENT_USER\\Software\\A]b"),
            "[HKEY_CURRENT_USER\\Software\\A]b]\n");
}

// A string that holds a zero byte before its end, which an import refuses (see
// RefusesStringsWithAZeroByteAndValuesOverTheLimit).
bool CutShortOnImport(const ValueCase& c) {
  // The last byte is left out of the search, because a string may end in one zero: TwoNuls, 61 00
  // 00, is caught by its first zero. The check for empty data has to come first, since end() - 1
  // is not valid there.
  return (c.type == REG_SZ || c.type == REG_EXPAND_SZ) && !c.data.empty() &&
         std::find(c.data.begin(), c.data.end() - 1, BYTE{0}) != c.data.end() - 1;
}

TEST(RegFileFormat, ReadsBackEveryValueExactly) {
  std::string text = Header() + "[HKEY_CURRENT_USER\\Software]\n";
  std::vector<ValueCase> readable;
  for (const ValueCase& c : kValueCases) {
    if (CutShortOnImport(c)) continue;
    readable.push_back(c);
    text += c.line;
  }
  std::vector<RegFileChange> changes;
  std::string error;
  ASSERT_TRUE(ParseRegFile(text, &changes, &error)) << error;
  // One change more than the values, for the key line. The comment lines that stand above some
  // numbers give no change.
  ASSERT_EQ(changes.size(), readable.size() + 1);
  EXPECT_EQ(changes[0].kind, RegFileChange::Kind::kCreateKey);
  EXPECT_EQ(changes[0].hive, kCurrentUser.key);
  EXPECT_EQ(changes[0].path, std::vector<std::string>{"Software"});
  for (std::size_t i = 0; i < readable.size(); ++i) {
    const ValueCase& c = readable[i];
    const RegFileChange& change = changes[i + 1];
    EXPECT_EQ(change.kind, RegFileChange::Kind::kSetValue) << c.name;
    EXPECT_EQ(change.valueName, c.name);
    EXPECT_EQ(change.type, c.type) << c.name;
    EXPECT_EQ(change.data, c.data) << c.name;
  }
}

TEST(RegFileFormat, WrapsLongDataWithinTheLineWidth) {
  const std::string name(60, 'n');
  const Bytes data = Sequence(1000);
  const std::string text = FormatValueLine(name, 0x20, data);
  std::istringstream lines(text);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    ++count;
    // The first line is not measured, since it carries the name; only the lines of continued data
    // are bound to the width.
    if (count > 1) {
      EXPECT_LE(line.size(), 80u);
      EXPECT_THAT(line, StartsWith("  "));
    }
  }
  // 1000 bytes take about 3000 characters, so lines of 80 must be far more than ten.
  EXPECT_GT(count, 10);

  std::vector<RegFileChange> changes;
  std::string error;
  ASSERT_TRUE(ParseRegFile(Header() + "[HKEY_CLASSES_ROOT\\x]\n" + text, &changes, &error))
      << error;
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[1].data, data);
  // Type 0x20 is written as hex(20); read as decimal it would come back as 20 and not 32.
  EXPECT_EQ(changes[1].type, 0x20u);
}

TEST(RegFileFormat, AcceptsWhatPeopleWriteByHand) {
  // Mixed on purpose: a byte order mark, both line endings, a hive and a form in other cases,
  // spaces around the =, a dword of one digit, a data byte of one digit and data wrapped with a
  // tab. The key's trailing backslash adds no empty name to the path.
  const std::string text =
      "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n"
      "\r\n"
      "; a comment\r\n"
      "  [hkey_current_user\\Software\\Corvane\\]  \r\n"
      "\"Spaced\" = \"value\"  \r\n"
      "@=dword:A\r\n"
      "\"Hex\"=HEX:0A, B,\\\r\n"
      "      ff,\\\n"
      "\t00\n"
      "\"Gone\"=-\n"
      "[-HKEY_CLASSES_ROOT\\Old\\Key]\n"
      "[HKEY_CLASSES_ROOT]\n"
      "\"AtTheHive\"=\"x\"\n";
  std::vector<RegFileChange> changes;
  std::string error;
  ASSERT_TRUE(ParseRegFile(text, &changes, &error)) << error;
  ASSERT_EQ(changes.size(), 8u);
  EXPECT_EQ(changes[0].kind, RegFileChange::Kind::kCreateKey);
  EXPECT_EQ(changes[0].hive, kCurrentUser.key);
  EXPECT_EQ(changes[0].path, (std::vector<std::string>{"Software", "Corvane"}));
  EXPECT_EQ(changes[1].valueName, "Spaced");
  EXPECT_EQ(changes[1].data, BytesOf(std::string_view("value\0", 6)));
  EXPECT_EQ(changes[2].valueName, "");
  EXPECT_EQ(changes[2].data, (Bytes{0x0A, 0, 0, 0}));
  EXPECT_EQ(changes[3].type, REG_BINARY);
  EXPECT_EQ(changes[3].data, (Bytes{0x0A, 0x0B, 0xFF, 0x00}));
  EXPECT_EQ(changes[4].kind, RegFileChange::Kind::kDeleteValue);
  EXPECT_EQ(changes[4].valueName, "Gone");
  EXPECT_EQ(changes[5].kind, RegFileChange::Kind::kDeleteKey);
  EXPECT_EQ(changes[5].hive, kClassesRoot.key);
  EXPECT_EQ(changes[5].path, (std::vector<std::string>{"Old", "Key"}));
  EXPECT_EQ(changes[6].kind, RegFileChange::Kind::kCreateKey);
  // A line with a hive alone gives an empty path and still counts as the key for the values after
  // it.
  EXPECT_TRUE(changes[6].path.empty());
  EXPECT_EQ(changes[7].valueName, "AtTheHive");
}

TEST(RegFileFormat, NamesTheFirstMalformedLine) {
  struct Case {
    std::string text;
    std::string error;
  };
  const std::string key = "[HKEY_CURRENT_USER\\Software]\n";
  const Case cases[] = {
      {"", "line 1: not a .reg file"},
      {"REGEDIT4\n\n" + key, "line 1: not a .reg file"},
      {Header() + "[HKEY_CURRENT_USER\\Software\n", "line 3: a key line must end with ']'"},
      {Header() + "[HKEY_LOCAL_MACHINE\\Software]\n", "line 3: unknown hive"},
      {Header() + "[HKEY_CURRENT_USER\\\\Software]\n", "line 3: the key path"},
      {Header() + "[]\n", "line 3: the key path"},
      {Header() + "[-HKEY_CURRENT_USER]\n", "line 3: a hive cannot be deleted"},
      {Header() + "\"Orphan\"=\"x\"\n", "line 3: a value must follow"},
      {Header() + "[-HKEY_CURRENT_USER\\Gone]\n\"Orphan\"=\"x\"\n", "line 4: a value must follow"},
      {Header() + key + "just text\n", "line 4: expected [key]"},
      {Header() + key + "\"Name\" \"x\"\n", "line 4: expected '='"},
      {Header() + key + "\"Name=\"x\"\n", "line 4: expected '='"},
      {Header() + key + "\"Name\"=\"x\n", "line 4: the closing quote is missing"},
      {Header() + key + "\"Name\"=\"x\" y\n", "line 4: unexpected text"},
      {Header() + key + "\"Name\"=\"a\\tb\"\n", "line 4: only"},
      {Header() + key + "\"Name\"=dword:123456789\n", "line 4: dword:"},
      {Header() + key + "\"Name\"=dword:\n", "line 4: dword:"},
      {Header() + key + "\"Name\"=dword:12g\n", "line 4: dword:"},
      {Header() + key + "\"Name\"=hex:1,,2\n", "line 4: hexadecimal data"},
      {Header() + key + "\"Name\"=hex:123\n", "line 4: hexadecimal data"},
      {Header() + key + "\"Name\"=hex:01,\n", "line 4: hexadecimal data must not end"},
      {Header() + key + "\"Name\"=hex(x):01\n", "line 4: hex(type)"},
      {Header() + key + "\"Name\"=hex(1:01\n", "line 4: hex(type)"},
      {Header() + key + "\"Name\"=hex01\n", "line 4: expected ':'"},
      {Header() + key + "\"Name\"=hex:01,\\", "line 4: the data continues past"},
      {Header() + key + "\"Name\"=hex:01,\\\n  zz\n\"Next\"=\"x\"\n", "line 4: hexadecimal data"},
      {Header() + key + "\"Name\"=qword:1\n", "line 4: unknown value form"},
      {Header() + key + "\"A\"=\"x\"\n\n; fine\n@=\n", "line 7: unknown value form"},
  };
  for (const Case& c : cases) {
    std::vector<RegFileChange> changes;
    std::string error;
    EXPECT_FALSE(ParseRegFile(c.text, &changes, &error)) << c.text;
    EXPECT_THAT(error, StartsWith(c.error)) << c.text;
  }
}

// A zero byte would end a string where its readers read it, hiding the rest without a word;
// a value beyond the limit is no setting.
TEST(RegFileFormat, RefusesStringsWithAZeroByteAndValuesOverTheLimit) {
  struct Case {
    const char* what;
    std::string value;  // the value part of line 4, or lines 4 and 5
    const char* error;  // empty: accepted
  };
  using namespace std::string_literals;
  const std::string atTheLimit(kMaxRegValueSize - 1, 'x');  // and its terminating zero
  // One byte here and kMaxRegValueSize more in the loop make the data one byte too long.
  std::string hexOverTheLimit = "hex:00";
  for (std::size_t i = 1; i <= kMaxRegValueSize; ++i) hexOverTheLimit += ",00";
  // The s suffix keeps the zero byte inside the first literal, which would otherwise end there.
  // Types 1 and 2 are refused for such a byte, while hex(7) passes with zeros inside. Of two zeros
  // at the end, the first already stands before the last byte.
  const Case cases[] = {
      {"a zero byte in quotes", "\"a\0b\""s, "line 4: a string value cannot hold a zero byte"},
      {"an escaped zero", "\"a\\0b\"", "line 4: a string value cannot hold a zero byte"},
      {"hex data of a string", "hex(1):61,00,62,00", "line 4: a string value cannot hold a zero"},
      {"hex data of an expandable string", "hex(2):25,00,41,00",
       "line 4: a string value cannot hold a zero"},
      {"wrapped hex data of a string", "hex(1):61,\\\n  00,62,00",
       "line 4: a string value cannot hold a zero"},
      {"two zero bytes at the end", "hex(1):61,00,00", "line 4: a string value cannot hold"},
      {"a string at the limit", "\"" + atTheLimit + "\"", ""},
      {"a string over the limit", "\"" + atTheLimit + "x\"",
       "line 4: the value is larger than 1 MiB"},
      {"hex data over the limit", hexOverTheLimit, "line 4: the value is larger than 1 MiB"},
      {"zero bytes in other data", "hex(7):61,00,62,00,00", ""},
      {"a string ending in its zero", "hex(1):61,62,00", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text =
        Header() + "[HKEY_CURRENT_USER\\Software]\n\"Name\"=" + c.value + "\n\"After\"=\"x\"\n";
    std::vector<RegFileChange> changes;
    std::string error;
    const bool parsed = ParseRegFile(text, &changes, &error);
    if (*c.error == '\0') {
      EXPECT_TRUE(parsed) << error;
    } else {
      EXPECT_FALSE(parsed);
      EXPECT_THAT(error, StartsWith(c.error));
    }
  }
}

}  // namespace
}  // namespace registry
