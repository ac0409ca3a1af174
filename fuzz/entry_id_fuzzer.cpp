// Entry identifiers on any bytes, as a caller may hand them back: one that decodes encodes to
// the very same bytes, names only what can be in a Maildir (its folder's directory and its
// message file inside the Maildir), and opening any identifier in a store gives an object of
// the kind it names (the root folder for none at all) or a failure.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "entry_id.h"
#include "maildir_folders.h"
#include "platform/storewick.h"
#include "testing/mail_fixture.h"

namespace {

namespace fs = std::filesystem;

struct World {
  fs::path root;
  std::unique_ptr<MailFixture> mail;
  ComPtr<IMsgStore> store;
};

World* world = nullptr;

bool Inside(const std::string& path) {
  const fs::path relative =
      fs::path(path).lexically_normal().lexically_relative(world->mail->maildir());
  for (const fs::path& part : relative) {
    if (part == "..") return false;
  }
  return !relative.empty();
}

void CheckNames(const mapi::EntryId& id) {
  const std::string maildir = world->mail->maildir().string();
  if (!mapi::IsValidFolderName(id.folder)) std::abort();
  const std::string directory = mapi::FolderDirectory(maildir, id.folder);
  if (!Inside(directory)) std::abort();
  if (id.kind != mapi::EntryKind::kMessage) return;
  if (!mapi::IsValidUniqueName(id.unique)) std::abort();
  const mapi::MessageFile file =
      id.file.value_or(mapi::MessageFile{mapi::MessageDirectory::kNew, id.unique});
  if (mapi::UniqueNameOf(file.name) != id.unique) std::abort();
  const fs::path path = fs::path(mapi::MessagePath(directory, file)).lexically_normal();
  if (!Inside(path.string()) ||
      path.parent_path().parent_path() != fs::path(directory).lexically_normal()) {
    std::abort();
  }
}

}  // namespace

// The decoder is reached through the store's own objects, linked in, while the store that
// opens the identifiers comes from the MAPI library that storewick loads: two copies of the
// same classes, whose type names AddressSanitizer would take for one defined twice. Only
// definitions that differ in size are reported then, which a real violation still is.
extern "C" const char* __asan_default_options() { return "detect_odr_violation=1"; }

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  std::string root = (fs::temp_directory_path() / "corvane-fuzz-XXXXXX").string();
  if (::mkdtemp(root.data()) == nullptr) std::abort();
  ::setenv("TMPDIR", root.c_str(), 1);
  world = new World;
  world->root = root;
  world->mail = std::make_unique<MailFixture>();
  world->mail->MakeFolder("Lists.dev");
  world->mail->Deliver("", "cur", "1700000000.M1P1.host:2,S", "Subject: kept\n\nbody\n");
  world->mail->Deliver("Lists.dev", "new", "1700000001.M1P1.host", "Subject: list\n\nbody\n");
  if (FAILED(OpenDefaultMessageStore(world->mail->session(), world->store.Put()))) std::abort();
  std::atexit([] {
    world->store = nullptr;
    world->mail.reset();
    std::error_code ignored;
    fs::remove_all(world->root, ignored);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<mapi::EntryId> id = mapi::DecodeEntryId(data, static_cast<ULONG>(size));
  if (id) {
    const std::string encoded = mapi::EncodeEntryId(*id);
    if (encoded != std::string(reinterpret_cast<const char*>(data), size)) std::abort();
    CheckNames(*id);
  }

  std::string bytes(reinterpret_cast<const char*>(data), size);
  ULONG type = 0;
  ComPtr<IUnknown> object;
  const HRESULT hr = world->store->OpenEntry(static_cast<ULONG>(bytes.size()),
                                             reinterpret_cast<LPENTRYID>(bytes.data()), nullptr,
                                             MAPI_BEST_ACCESS, &type, object.Put());
  if (SUCCEEDED(hr) != static_cast<bool>(object)) std::abort();
  if (SUCCEEDED(hr) && size == 0) {
    if (type != MAPI_FOLDER) std::abort();  // no identifier at all: the root folder
  } else if (SUCCEEDED(hr)) {
    if (!id) std::abort();
    const ULONG expected = id->kind == mapi::EntryKind::kMessage ? MAPI_MESSAGE
                           : id->kind == mapi::EntryKind::kStore ? MAPI_STORE
                                                                 : MAPI_FOLDER;
    if (type != expected) std::abort();
  }
  return 0;
}
