/*
 * Judges a message by its Maildir file name alone, without opening the file; HasUnreadMail looks
 * through new/ and then cur/, and stops at the first unread message.
 */
#include "maildir_names.h"

#include <string>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kInfoSeparator = ":2,";

// "1.host:2,RS" is read; "1.host:2,R" and "1.host" are not.
bool IsRead(std::string_view fileName) {
  const std::size_t info = fileName.find(kInfoSeparator);
  return info != std::string_view::npos &&
         fileName.substr(info + kInfoSeparator.size()).find('S') != std::string_view::npos;
}

}  // namespace

std::string_view UniquePartOf(std::string_view fileName) {
  return fileName.substr(0, fileName.find(':'));
}

bool HasUnreadMail(const fs::path& folder) {
  for (const char* part : {"new", "cur"}) {
    std::error_code error;
    // An error ends the walk of this directory only, and the next one is still tried.
    for (fs::directory_iterator entry(folder / part, error), end; !error && entry != end;
         entry.increment(error)) {
      const std::string name = entry->path().filename().string();
      if (name.empty() || name.front() == '.') continue;
      if (std::string_view(part) == "new" || !IsRead(name)) return true;
    }
  }
  return false;
}
