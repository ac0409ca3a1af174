// The Maildir++ `subscriptions` file as another program wrote it, in either format: adding a
// folder only ever appends its line in the file's own format, once, and a file that already
// lists the folder is left as it is, in memory and on disk.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "maildir_folders.h"
#include "maildir_subscriptions.h"

namespace {

namespace fs = std::filesystem;

fs::path* maildir = nullptr;

std::optional<std::string> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string LineFor(const std::string& text, const std::string& name) {
  std::string line = name;
  if (text.starts_with("V\t2\n\n")) std::replace(line.begin(), line.end(), '.', '\t');
  return line;
}

void CheckAdded(const std::optional<std::string>& before, const std::string& name) {
  const std::string after = mapi::WithSubscription(before ? &*before : nullptr, name);
  const std::string old = before.value_or("V\t2\n\n");
  if (!after.starts_with(old)) std::abort();
  if (after != old) {
    // One line added, in the format the file has, after the old text's last line.
    std::string added = after.substr(old.size());
    if (!old.empty() && old.back() != '\n') {
      if (added.empty() || added.front() != '\n') std::abort();
      added.erase(0, 1);
    }
    if (added != LineFor(old, name) + "\n") std::abort();
  }
  if (mapi::WithSubscription(&after, name) != after) std::abort();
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

// The input: the folder's name, whether the file exists, then the file's text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  std::string name = input.ConsumeRandomLengthString(64);
  if (name.empty() || !mapi::IsValidFolderName(name)) name = "Lists.dev";
  const bool exists = input.ConsumeBool();
  const std::optional<std::string> before =
      exists ? std::optional(input.ConsumeRemainingBytesAsString()) : std::nullopt;
  CheckAdded(before, name);

  const fs::path file = *maildir / mapi::kSubscriptionsFile;
  fs::remove(file);
  if (before) std::ofstream(file, std::ios::binary) << *before;
  if (mapi::SubscribeFolder(maildir->string(), name) != 0) std::abort();
  const std::optional<std::string> written = ReadFile(file);
  if (written != mapi::WithSubscription(before ? &*before : nullptr, name)) std::abort();
  if (mapi::SubscribeFolder(maildir->string(), name) != 0 || ReadFile(file) != written)
    std::abort();
  for (const auto& entry : fs::directory_iterator(*maildir)) {
    if (entry.path() != file) std::abort();  // no lock or temporary file left behind
  }
  return 0;
}
