/*
 * Checks names and cuts key paths into views that point into the caller's string, which must
 * outlive them.
 */
#include "names.h"

namespace registry {
namespace {

bool HasLineBreak(std::string_view name) { return name.find_first_of("\r\n") != name.npos; }

}  // namespace

bool SplitKeyPath(const char* path, std::vector<std::string_view>* names) {
  names->clear();
  std::string_view rest = path != nullptr ? path : "";
  if (rest.empty()) return true;
  // Only one is removed: "A\" gives A, while "A\\" and "\" alone leave an empty name and fail.
  if (rest.back() == '\\') rest.remove_suffix(1);  // "Name\" names Name
  for (;;) {
    const std::size_t end = rest.find('\\');
    const std::string_view name = rest.substr(0, end);
    if (name.empty() || HasLineBreak(name)) return false;
    names->push_back(name);
    if (end == rest.npos) return true;
    rest.remove_prefix(end + 1);
  }
}

bool IsValidValueName(std::string_view name) { return !HasLineBreak(name); }

}  // namespace registry
