// Storewick's folder paths on any text, on a real Maildir: a path with an empty component names
// no folder; VerifyFolderPath without create agrees with OpenFolder; with create, a path it
// reports as existing then opens; and nothing is ever made outside the Maildir.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "platform/storewick.h"
#include "testing/mail_fixture.h"

namespace {

namespace fs = std::filesystem;

struct World {
  fs::path root;  // the only directory the Maildir's fixture lives in
  std::unique_ptr<MailFixture> mail;
  ComPtr<IMsgStore> store;
  std::set<fs::path> rootEntries;
  std::set<fs::path> maildirEntries;
};

World* world = nullptr;

std::set<fs::path> Entries(const fs::path& directory) {
  std::set<fs::path> entries;
  for (const auto& entry : fs::directory_iterator(directory)) entries.insert(entry.path());
  return entries;
}

// The fixture's whole temporary directory: the Maildir, the registry database and its journal.
std::set<fs::path> TreeOutsideMaildir() {
  std::set<fs::path> entries;
  for (const fs::path& top : Entries(world->root)) {
    for (const fs::path& entry : Entries(top)) {
      if (entry.filename() == "Maildir" || entry.filename().string().rfind("registry.db", 0) == 0) {
        continue;
      }
      entries.insert(entry);
    }
    entries.insert(top);
  }
  return entries;
}

bool HasEmptyComponent(const std::string& path) {
  return path.empty() || path.front() == '/' || path.back() == '/' ||
         path.find("//") != std::string::npos;
}

bool Opens(const std::string& path) {
  ComPtr<IMAPIFolder> folder;
  const HRESULT hr = OpenFolder(world->store.Get(), path, folder.Put());
  if (SUCCEEDED(hr) != static_cast<bool>(folder)) std::abort();
  return SUCCEEDED(hr);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  std::string root = (fs::temp_directory_path() / "corvane-fuzz-XXXXXX").string();
  if (::mkdtemp(root.data()) == nullptr) std::abort();
  ::setenv("TMPDIR", root.c_str(), 1);
  world = new World;
  world->root = root;
  world->mail = std::make_unique<MailFixture>();
  world->mail->MakeFolder("Lists.dev");
  world->mail->MakeFolder("Archive");
  world->mail->MakeFolder("Entw&APw-rfe");
  if (FAILED(OpenDefaultMessageStore(world->mail->session(), world->store.Put()))) std::abort();
  world->rootEntries = TreeOutsideMaildir();
  world->maildirEntries = Entries(world->mail->maildir());
  // The fixture's directory goes when the process ends normally; a crash leaves it for study.
  std::atexit([] {
    world->store = nullptr;
    world->mail.reset();
    std::error_code ignored;
    fs::remove_all(world->root, ignored);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path(reinterpret_cast<const char*>(data), size);
  const bool opens = Opens(path);
  if (VerifyFolderPath(world->store.Get(), path, false) != opens) std::abort();
  if (opens && HasEmptyComponent(path)) std::abort();

  const bool exists = VerifyFolderPath(world->store.Get(), path, true);
  if (opens && !exists) std::abort();
  if (exists && (HasEmptyComponent(path) || !Opens(path))) std::abort();
  if (TreeOutsideMaildir() != world->rootEntries) std::abort();

  // Back to the Maildir as it was, so that every input starts from the same folders.
  for (const fs::path& entry : Entries(world->mail->maildir())) {
    if (world->maildirEntries.count(entry) == 0) fs::remove_all(entry);
  }
  return 0;
}
