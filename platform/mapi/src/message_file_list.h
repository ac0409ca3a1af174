// The message files of one folder's listing, their names packed together.
//
// A folder of a hundred thousand messages is listed for every scan and every count, and a
// contents table keeps its listing for as long as it is read: so a file costs its name's bytes
// and eight more, rather than a string and an allocation of its own. The names live in blocks
// that never move, so adding a file copies no earlier name.
#ifndef PLATFORM_MAPI_MESSAGE_FILE_LIST_H
#define PLATFORM_MAPI_MESSAGE_FILE_LIST_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "maildir_message_file.h"

namespace mapi {

class MessageFileList {
 public:
  // Adds the file `name` (a file name: at most 255 bytes) of `directory`.
  void Add(MessageDirectory directory, std::string_view name);

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  MessageDirectory DirectoryAt(std::size_t index) const { return entries_[index].directory; }
  std::string_view NameAt(std::size_t index) const { return NameOf(entries_[index]); }
  MessageFile At(std::size_t index) const;

  // Orders the files by name and keeps one file per unique name: of the files of one unique
  // name, the one added last.
  void SortKeepingOnePerUniqueName();

 private:
  struct Entry {
    std::uint32_t offset;  // block index * kBlockSize + offset within the block
    std::uint8_t length;
    MessageDirectory directory;
  };
  static constexpr std::size_t kBlockSize = 64 * 1024;

  std::string_view NameOf(const Entry& entry) const {
    return {blocks_[entry.offset / kBlockSize].get() + entry.offset % kBlockSize, entry.length};
  }

  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t used_ = kBlockSize;  // bytes used of the last block; a full one makes the first
  std::vector<Entry> entries_;
};

// The message files of the folder at `folderDirectory` of the Maildir `maildir`, sorted by
// file name, one per unique name (a file in cur/ wins over one of the same unique name in
// new/). Nothing when neither directory can be read. A symbolic link is a message when it
// leads to a regular file inside the Maildir (see maildir_links.h); an entry that leads out,
// or a folder or new/ or cur/ directory that does, is skipped with a warning.
MessageFileList ListMessageFiles(std::string_view maildir, std::string_view folderDirectory);

}  // namespace mapi

#endif  // PLATFORM_MAPI_MESSAGE_FILE_LIST_H
