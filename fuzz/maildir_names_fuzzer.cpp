// Maildir file names on any text, as another mail program may leave them: the store's and the
// client's readings of a name agree, setting the read flag keeps the message what it is (its
// unique name, its other flags, its deletion mark), and a valid name on disk is found again by
// its unique name.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "maildir_message_file.h"
#include "maildir_names.h"

namespace {

namespace fs = std::filesystem;
using mapi::MessageDirectory;
using mapi::MessageFile;

fs::path* folder = nullptr;  // a folder with new/ and cur/, empty between inputs

// The flags after the first ":2,", without 'S'.
std::string OtherFlags(std::string_view name) {
  const std::size_t info = name.find(":2,");
  std::string flags(info == std::string_view::npos ? "" : name.substr(info + 3));
  std::erase(flags, 'S');
  std::sort(flags.begin(), flags.end());
  return flags;
}

void CheckReadFlag(const MessageFile& file, bool read) {
  const MessageFile changed = mapi::WithReadFlag(file, read);
  if (mapi::IsRead(changed) != read) std::abort();
  if (mapi::UniqueNameOf(changed.name) != mapi::UniqueNameOf(file.name)) std::abort();
  if (mapi::IsMarkedDeleted(changed) != mapi::IsMarkedDeleted(file)) std::abort();
  if (OtherFlags(changed.name) != OtherFlags(file.name)) std::abort();
  if (changed.directory != (read ? MessageDirectory::kCur : file.directory)) std::abort();
  if (mapi::WithReadFlag(changed, read) != changed) std::abort();
  if (mapi::IsValidMessageFileName(file.name) && !mapi::UniqueNameOf(file.name).empty() &&
      !mapi::IsValidMessageFileName(changed.name)) {
    std::abort();
  }
  // The client's watcher tells a rename that changes flags from new mail by the unique part.
  if (changed != file && UniquePartOf(changed.name) != UniquePartOf(file.name)) std::abort();
}

bool FitsOnDisk(std::string_view name) {
  return !name.empty() && name.size() <= 255 && name != "." && name != ".." &&
         name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

void CheckOnDisk(std::string_view name) {
  for (MessageDirectory directory : {MessageDirectory::kNew, MessageDirectory::kCur}) {
    const fs::path path = *folder / mapi::DirectoryName(directory) / std::string(name);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) std::abort();
    ::close(fd);

    const bool hidden = name.front() == '.';
    const bool unread = directory == MessageDirectory::kNew || !mapi::IsRead(directory, name);
    if (HasUnreadMail(*folder) != (!hidden && unread)) std::abort();

    const std::string_view unique = mapi::UniqueNameOf(name);
    const std::optional<MessageFile> found = mapi::LocateMessage(folder->string(), unique);
    const bool findable = mapi::IsValidMessageFileName(name) && mapi::IsValidUniqueName(unique);
    if (found.has_value() != findable) std::abort();
    if (found && *found != MessageFile{directory, std::string(name)}) std::abort();
    const MessageFile elsewhere{
        directory == MessageDirectory::kNew ? MessageDirectory::kCur : MessageDirectory::kNew,
        std::string(name)};
    if (mapi::LocateMessage(folder->string(), unique, elsewhere) != found) std::abort();
    if (::unlink(path.c_str()) != 0) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  std::string root = (fs::temp_directory_path() / "corvane-fuzz-XXXXXX").string();
  if (::mkdtemp(root.data()) == nullptr) std::abort();
  folder = new fs::path(root);
  fs::create_directory(*folder / "new");
  fs::create_directory(*folder / "cur");
  std::atexit([] {
    std::error_code ignored;
    fs::remove_all(*folder, ignored);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string name(reinterpret_cast<const char*>(data), size);

  const std::string_view unique = mapi::UniqueNameOf(name);
  if (!std::string_view(name).starts_with(unique) || unique.find(':') != std::string_view::npos) {
    std::abort();
  }
  if (mapi::IsValidMessageFileName(name) && !unique.empty() && !mapi::IsValidUniqueName(unique)) {
    std::abort();
  }
  const std::string_view part = UniquePartOf(name);
  if (!std::string_view(name).starts_with(part) || !part.starts_with(unique)) std::abort();
  if (mapi::IsRead(MessageDirectory::kNew, name)) std::abort();

  for (MessageDirectory directory : {MessageDirectory::kNew, MessageDirectory::kCur}) {
    const MessageFile file{directory, name};
    CheckReadFlag(file, true);
    CheckReadFlag(file, false);
  }
  if (FitsOnDisk(name)) CheckOnDisk(name);
  return 0;
}
