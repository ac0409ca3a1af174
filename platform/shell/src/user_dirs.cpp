/*
 * Finds one variable's directory in the text of shell assignments without running a shell.
 * FindUserDirectory scans line by line and remembers the last matching right-hand side; after the
 * scan ReadRawValue cuts the value out, and Expand replaces a leading home reference and removes
 * the escapes. The escapes must stay until the home reference has been looked for. The text and
 * the home both come from the caller.
 */
#include "user_dirs.h"

#include <algorithm>

namespace shell {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view TrimStart(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  return text;
}

// The value after '=': a double-quoted string with backslash escapes, or a bare word. It is
// returned raw, escapes and all, so that the caller can tell "$HOME" from "\$HOME".
std::string_view ReadRawValue(std::string_view rest) {
  if (!rest.empty() && rest.front() == '"') {
    std::size_t end = 1;
    while (end < rest.size() && rest[end] != '"') end += rest[end] == '\\' ? 2u : 1u;
    // A missing closing quote takes the rest of the line. A backslash as the last character pushes
    // end one past the size, hence the min.
    return rest.substr(1, std::min(end, rest.size()) - 1);
  }
  std::size_t end = 0;
  while (end < rest.size() && !IsBlank(rest[end])) ++end;
  return rest.substr(0, end);
}

std::string Unescape(std::string_view text) {
  std::string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept.
    if (text[i] == '\\' && i + 1 < text.size()) ++i;
    result += text[i];
  }
  return result;
}

std::string Expand(std::string_view raw, std::string_view home) {
  for (const std::string_view prefix : {std::string_view("$HOME"), std::string_view("${HOME}")}) {
    if (raw.substr(0, prefix.size()) != prefix) continue;
    const std::string_view rest = raw.substr(prefix.size());
    // The name must end here, or $HOMEWORK would be read as $HOME followed by "WORK".
    if (rest.empty() || rest.front() == '/') return std::string(home) + Unescape(rest);
  }
  return Unescape(raw);
}

}  // namespace

std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::optional<std::string> FindUserDirectory(std::string_view content, std::string_view variable,
                                             std::string_view home) {
  std::optional<std::string_view> found;
  while (!content.empty()) {
    const std::size_t end = content.find('\n');
    const std::string_view line = TrimStart(content.substr(0, end));
    content = end == std::string_view::npos ? std::string_view() : content.substr(end + 1);

    if (line.substr(0, variable.size()) != variable) continue;
    const std::string_view rest = line.substr(variable.size());
    // Only '=' directly after the name is an assignment, which also rules out longer names that
    // begin with this one.
    if (rest.empty() || rest.front() != '=') continue;
    found = rest.substr(1);
  }
  if (!found) return std::nullopt;

  const std::string cleanHome = WithoutTrailingSlash(std::string(home));
  // A root home is passed as "", so that "$HOME/Papers" gives "/Papers" and not "//Papers".
  const std::string directory =
      WithoutTrailingSlash(Expand(ReadRawValue(*found), cleanHome == "/" ? "" : cleanHome));
  if (directory.empty() || directory.front() != '/' || directory == cleanHome) return std::nullopt;
  return directory;
}

}  // namespace shell
