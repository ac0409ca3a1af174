// Folder directory names as another mail program made them, read back from disk: every folder
// listed has a valid name whose directory stays inside the Maildir and exists, every valid
// directory is listed with the folders it implies, and its display name is text fit to show
// (valid UTF-8, no control characters) that names the same folder again whenever modified
// UTF-7 reads it. Modified UTF-7 itself reads back what it writes.
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "maildir_folders.h"
#include "platform/imap/mailbox_name.h"
#include "utf8.h"

namespace {

namespace fs = std::filesystem;

fs::path* maildir = nullptr;

// A control character that a folder's name may not show; a tab is a folder name's like any
// other character (the terminal's writers escape it).
bool HasControl(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && c != '\t') || byte == 0x7F;
  });
}

void CheckModifiedUtf7(std::string_view text) {
  if (const std::optional<std::string> decoded = imap::DecodeMailboxName(text)) {
    if (!mapi::IsValidUtf8(*decoded)) std::abort();
    const std::optional<std::string> again = imap::EncodeMailboxName(*decoded);
    if (!again || imap::DecodeMailboxName(*again) != decoded) std::abort();
  }
  const std::optional<std::string> encoded = imap::EncodeMailboxName(text);
  if (encoded.has_value() != mapi::IsValidUtf8(text)) std::abort();
  if (encoded && imap::DecodeMailboxName(*encoded) != std::string(text)) std::abort();
}

bool InsideMaildir(const std::string& path) {
  const fs::path normal = fs::path(path).lexically_normal();
  const fs::path relative = normal.lexically_relative(*maildir);
  return !relative.empty() && *relative.begin() != ".." &&
         std::none_of(relative.begin(), relative.end(),
                      [](const fs::path& p) { return p == ".."; });
}

void CheckFolder(const std::string& name) {
  if (name.empty() || !mapi::IsValidFolderName(name)) std::abort();
  const std::string directory = mapi::FolderDirectory(maildir->string(), name);
  if (!InsideMaildir(directory) || fs::path(directory).lexically_normal() == *maildir) std::abort();
  if (!mapi::FolderExists(maildir->string(), name)) std::abort();
  const std::string display = mapi::FolderDisplayName(name);
  if (display.empty() || !mapi::IsValidUtf8(display) || HasControl(display)) std::abort();
  const std::size_t dot = name.rfind('.');
  const std::string last = dot == std::string::npos ? name : name.substr(dot + 1);
  const std::optional<std::string> decoded = imap::DecodeMailboxName(last);
  if (decoded && display == *decoded && imap::EncodeMailboxName(*decoded) == last &&
      mapi::ChildFolderName(mapi::ParentFolderName(name), display) != name) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  std::string path = (fs::temp_directory_path() / "corvane-fuzz-XXXXXX").string();
  if (::mkdtemp(path.data()) == nullptr) std::abort();
  maildir = new fs::path(path);
  std::atexit([] {
    std::error_code ignored;
    fs::remove_all(*maildir, ignored);
  });
  return 0;
}

// The input: directory names, one a line, each made in the Maildir with a leading '.'.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  CheckModifiedUtf7(input);

  std::set<std::string> expected;
  std::size_t start = 0;
  for (int made = 0; start <= input.size() && made < 8; ++made) {
    const std::size_t end = std::min(input.find('\n', start), input.size());
    const std::string name(input.substr(start, end - start));
    start = end + 1;
    CheckModifiedUtf7(name);
    const std::string entry = "." + name;
    if (name.find('/') != std::string::npos || name.find('\0') != std::string::npos ||
        entry.size() > 255 || ::mkdir((*maildir / entry).c_str(), 0700) != 0) {
      continue;
    }
    if (!mapi::IsValidFolderName(name)) continue;
    for (std::string folder = name; !folder.empty(); folder = mapi::ParentFolderName(folder)) {
      expected.insert(folder);
    }
  }

  const std::vector<std::string> folders = mapi::ListFolders(maildir->string());
  if (!std::is_sorted(folders.begin(), folders.end()) ||
      std::set<std::string>(folders.begin(), folders.end()) != expected ||
      folders.size() != expected.size()) {
    std::abort();
  }
  for (const std::string& folder : folders) CheckFolder(folder);

  for (const auto& entry : fs::directory_iterator(*maildir)) fs::remove_all(entry.path());
  return 0;
}
