#include "message_file_list.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

#include "maildir_links.h"

namespace mapi {

void MessageFileList::Add(MessageDirectory directory, std::string_view name) {
  if (name.size() > std::numeric_limits<std::uint8_t>::max()) {
    throw std::length_error("a message file name longer than a file name can be");
  }
  if (kBlockSize - used_ < name.size()) {
    if (blocks_.size() >= std::numeric_limits<std::uint32_t>::max() / kBlockSize) {
      throw std::length_error("message file names beyond 4 GiB");
    }
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlockSize));
    used_ = 0;
  }
  std::memcpy(blocks_.back().get() + used_, name.data(), name.size());
  entries_.push_back(Entry{static_cast<std::uint32_t>((blocks_.size() - 1) * kBlockSize + used_),
                           static_cast<std::uint8_t>(name.size()), directory});
  used_ += name.size();
}

MessageFile MessageFileList::At(std::size_t index) const {
  return MessageFile{DirectoryAt(index), std::string(NameAt(index))};
}

void MessageFileList::SortKeepingOnePerUniqueName() {
  const auto uniqueOf = [this](const Entry& entry) { return UniqueNameOf(NameOf(entry)); };
  // The stable sort keeps the order of addition among the files of one unique name.
  std::stable_sort(entries_.begin(), entries_.end(),
                   [&](const Entry& a, const Entry& b) { return uniqueOf(a) < uniqueOf(b); });
  auto kept = entries_.begin();
  for (auto run = entries_.begin(); run != entries_.end();) {
    auto next = run + 1;
    while (next != entries_.end() && uniqueOf(*next) == uniqueOf(*run)) ++next;
    *kept++ = *(next - 1);
    run = next;
  }
  entries_.erase(kept, entries_.end());
  // In the order of their unique names the files are nearly always in the order of their
  // names too (the two differ only where one unique name begins another): sort only when
  // needed.
  const auto byName = [this](const Entry& a, const Entry& b) { return NameOf(a) < NameOf(b); };
  if (!std::is_sorted(entries_.begin(), entries_.end(), byName)) {
    std::sort(entries_.begin(), entries_.end(), byName);
  }
}

MessageFileList ListMessageFiles(std::string_view maildir, std::string_view folderDirectory) {
  MessageFileList files;  // new/ first, then cur/, so that a file in cur/ is added last
  // The folder is checked on its own first, so that a folder that is a link out is named in
  // the warning rather than its new/ and cur/.
  if (!CheckInside(maildir, folderDirectory)) return files;
  for (MessageDirectory directory : {MessageDirectory::kNew, MessageDirectory::kCur}) {
    const std::string path = std::string(folderDirectory) + "/" + DirectoryName(directory);
    if (!CheckInside(maildir, path)) continue;
    DIR* listing = ::opendir(path.c_str());
    if (listing == nullptr) continue;
    while (const dirent* entry = ::readdir(listing)) {
      const std::string_view name(entry->d_name);
      if (!IsValidMessageFileName(name) || UniqueNameOf(name).empty()) continue;
      if (entry->d_type != DT_REG) {
        const std::string file = path + "/" + std::string(name);
        struct stat info;
        if (::lstat(file.c_str(), &info) != 0) continue;
        if (S_ISLNK(info.st_mode) && !CheckInside(maildir, file)) continue;
        struct stat target;
        if (::stat(file.c_str(), &target) != 0 || !S_ISREG(target.st_mode)) continue;
      }
      files.Add(directory, name);
    }
    ::closedir(listing);
  }
  files.SortKeepingOnePerUniqueName();
  return files;
}

}  // namespace mapi
