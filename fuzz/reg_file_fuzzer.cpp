// The .reg file parser on any text. Every value it reads must come back with the same name,
// type and bytes when written in the .reg form and read again (the promise of
// reg_file_format.h that export and import keep every value exactly), and every key path it
// reads must read back the same.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "hives.h"
#include "platform/registry.h"
#include "reg_file_format.h"

namespace {

using registry::RegFileChange;

std::vector<RegFileChange> Parse(std::string_view text) {
  std::vector<RegFileChange> changes;
  std::string error;
  if (!registry::ParseRegFile(text, &changes, &error)) {
    if (error.rfind("line ", 0) != 0) std::abort();
    return {};
  }
  return changes;
}

std::string KeyPath(const RegFileChange& key) {
  std::string path(key.hive == registry::kClassesRoot.key ? registry::kClassesRoot.name
                                                          : registry::kCurrentUser.name);
  for (const std::string& name : key.path) path += "\\" + name;
  return path;
}

// What the parser refuses never gets through: a value over the limit, a string that a zero
// byte would cut short.
void CheckValueIsWithinBounds(const RegFileChange& value) {
  if (value.data.size() > registry::kMaxRegValueSize) std::abort();
  if ((value.type == REG_SZ || value.type == REG_EXPAND_SZ) && !value.data.empty() &&
      std::find(value.data.begin(), value.data.end() - 1, BYTE{0}) != value.data.end() - 1) {
    std::abort();
  }
}

void CheckValueComesBack(const RegFileChange& value) {
  const std::string text = std::string(registry::kRegFileHeader) + "\n\n" +
                           registry::FormatKeyLine("HKEY_CURRENT_USER\\Fuzz") +
                           registry::FormatValueLine(value.valueName, value.type, value.data);
  const std::vector<RegFileChange> back = Parse(text);
  if (back.size() != 2 || back[1].kind != RegFileChange::Kind::kSetValue ||
      back[1].valueName != value.valueName || back[1].type != value.type ||
      back[1].data != value.data) {
    std::abort();
  }
}

void CheckKeyComesBack(const RegFileChange& key) {
  const std::string text =
      std::string(registry::kRegFileHeader) + "\n\n" + registry::FormatKeyLine(KeyPath(key));
  const std::vector<RegFileChange> back = Parse(text);
  if (back.size() != 1 || back[0].kind != RegFileChange::Kind::kCreateKey ||
      back[0].hive != key.hive || back[0].path != key.path) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<RegFileChange> changes =
      Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  for (const RegFileChange& change : changes) {
    switch (change.kind) {
      case RegFileChange::Kind::kSetValue:
        CheckValueIsWithinBounds(change);
        CheckValueComesBack(change);
        break;
      case RegFileChange::Kind::kCreateKey:
      case RegFileChange::Kind::kDeleteKey:
        CheckKeyComesBack(change);
        break;
      case RegFileChange::Kind::kDeleteValue:
        break;
    }
  }
  return 0;
}
