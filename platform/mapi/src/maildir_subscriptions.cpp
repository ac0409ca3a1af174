#include "maildir_subscriptions.h"

#include <algorithm>

#include "maildir_locked_file.h"

namespace mapi {
namespace {

constexpr std::string_view kVersion2Header = "V\t2\n\n";

// Compares whole lines, so "Lists" is not found in "Lists.dev"; a last line without a newline
// counts too.
bool Lists(std::string_view text, std::string_view line) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (text.substr(0, end) == line) return true;
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return false;
}

}  // namespace

std::string WithSubscription(const std::string* subscriptions, std::string_view name) {
  std::string text = subscriptions != nullptr ? *subscriptions : std::string(kVersion2Header);
  const bool version2 = text.starts_with(kVersion2Header);
  std::string line(name);
  // Version 2 separates levels with tabs: a tab in a name (a directory named so by another
  // program) cannot be written there, and the folder goes without the entry.
  if (version2 && line.find('\t') != std::string::npos) return text;
  if (version2) std::replace(line.begin(), line.end(), '.', '\t');
  const std::string_view entries =
      version2 ? std::string_view(text).substr(kVersion2Header.size()) : std::string_view(text);
  if (Lists(entries, line)) return text;
  if (!text.empty() && text.back() != '\n') text += '\n';
  return text + line + "\n";
}

int SubscribeFolder(std::string_view maildir, std::string_view name) {
  return RewriteLockedFile(
      std::string(maildir) + "/" + kSubscriptionsFile,
      [&](const std::optional<std::string>& current) -> std::optional<std::string> {
        std::string updated = WithSubscription(current ? &*current : nullptr, name);
        // Unchanged text is reported as nothing, which spares the rewrite.
        if (current && updated == *current) return std::nullopt;
        return updated;
      });
}

}  // namespace mapi
