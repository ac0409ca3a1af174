// The .reg text form of the registry, as lines of text.
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_CURRENT_USER\Software\Corvane]
//   @="default value"
//   "Text"="with \"quotes\" and \\ backslashes"
//   "Count"=dword:0000000a
//   "Blob"=hex:01,02,ff
//   "Path"=hex(2):25,00
//
// A REG_SZ value is written as "text" when its data is text ending in exactly one NUL, with no
// other NUL and no line break; a REG_DWORD of four bytes as dword:; everything else as hex:
// (REG_BINARY) or hex(type): with the type in hexadecimal, its lines wrapped with a trailing
// backslash to stay within 80 columns. So every value's type and bytes come back exactly, but
// for a string that holds a zero byte before its end: written as hex(1):, it is refused when
// read, since its readers would cut it short there. Four bytes of REG_BINARY are how a setting
// keeps a single-precision number: a comment line above the value gives it for people
// ("; Spam Threshold = 0.9"), and reading passes over it as over every comment.
#ifndef PLATFORM_REGISTRY_REG_FILE_FORMAT_H
#define PLATFORM_REGISTRY_REG_FILE_FORMAT_H

#include <string>
#include <string_view>
#include <vector>

#include "database.h"
#include "hives.h"

namespace registry {

inline constexpr std::string_view kRegFileHeader = "Windows Registry Editor Version 5.00";

// The most that an import reads, and the most data that one value of it may hold: far above
// any settings, and low enough that no file can make the import take all memory.
inline constexpr std::size_t kMaxRegFileSize = std::size_t{16} << 20;
inline constexpr std::size_t kMaxRegValueSize = std::size_t{1} << 20;

// "[path]\n".
std::string FormatKeyLine(std::string_view path);
// The line (or wrapped lines) of one value, ending in "\n", after its comment line if it has
// one; "" names the default value (@).
std::string FormatValueLine(std::string_view name, DWORD type, const Bytes& data);

// One change that a .reg file asks for.
struct RegFileChange {
  enum class Kind {
    kCreateKey,    // [key]: creates the key, and later values belong to it
    kDeleteKey,    // [-key]: deletes the key with everything below it
    kSetValue,     // "name"=...
    kDeleteValue,  // "name"=-
  };
  Kind kind = Kind::kCreateKey;
  KeyId hive = 0;                 // keys: the hive,
  std::vector<std::string> path;  // and the names below it
  std::string valueName;          // values: of the key created last
  DWORD type = 0;
  Bytes data;
};

// Parses the text of a .reg file into its changes, in file order. Accepts "\n" or "\r\n"
// line ends, blank lines and lines starting with ';' anywhere, and hexadecimal data wrapped
// over several lines. A value of more than kMaxRegValueSize bytes, and a string value
// (REG_SZ, REG_EXPAND_SZ) that holds a zero byte before its end, which would cut it short
// there, are malformed. On the first malformed line returns false with `*error` set to
// "line N: what is wrong".
bool ParseRegFile(std::string_view text, std::vector<RegFileChange>* changes, std::string* error);

}  // namespace registry

#endif  // PLATFORM_REGISTRY_REG_FILE_FORMAT_H
