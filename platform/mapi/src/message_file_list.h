// The message files of one folder's listing, their names packed together.
//
// A folder of a hundred thousand messages is listed for every scan and every count, and a
// contents table keeps its listing for as long as it is read: so a file costs its packed name
// and eight bytes more, rather than a string and an allocation of its own. The names live in
// blocks that never move, so adding a file copies no earlier name.
//
// A name is packed as its runs of digits and of other bytes, as a mail server's names are made
// of them ("1767225600.M123456P4242.host,S=4810,W=4922:2,S"): a run of digits as its length and
// its value in as few bytes as that length needs, and a run of other bytes as its index in the
// list's own table of such runs, which the names of one server share (the host, ",S=", ...).
// That halves such a name. Each name unpacks to exactly the bytes it was added with.
#ifndef PLATFORM_MAPI_MESSAGE_FILE_LIST_H
#define PLATFORM_MAPI_MESSAGE_FILE_LIST_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "maildir_message_file.h"

namespace mapi {

class MessageFileList {
 public:
  // The longest run of digits packed as one: its value fits 64 bits.
  static constexpr std::size_t kLongestDigitRun = 19;

  // Room for any file name, which NameAt unpacks a name into.
  using NameBuffer = std::array<char, 255>;

  // Adds the file `name` (a file name: at most 255 bytes) of `directory`.
  void Add(MessageDirectory directory, std::string_view name);

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  MessageDirectory DirectoryAt(std::size_t index) const { return entries_[index].directory; }
  // The name of the file at `index`, unpacked into `buffer`, where it lives.
  std::string_view NameAt(std::size_t index, NameBuffer& buffer) const {
    return NameOf(entries_[index], buffer);
  }
  MessageFile At(std::size_t index) const;

  // Orders the files by name and keeps one file per unique name: of the files of one unique
  // name, the one added last.
  void SortKeepingOnePerUniqueName();

 private:
  struct Entry {
    std::uint32_t offset;  // block index * kBlockSize + offset within the block
    std::uint16_t length;  // of the packed name
    MessageDirectory directory;
  };
  static constexpr std::size_t kBlockSize = 64 * 1024;

  // Looks runs of other bytes up by their text without making a string of it.
  struct RunHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view run) const {
      return std::hash<std::string_view>{}(run);
    }
  };

  // `name` packed into `packed`; the packed length.
  std::size_t Pack(std::string_view name, char* packed);
  // The index of `run` in runs_, added when there is room; nothing when there is none.
  std::optional<std::uint8_t> RunIndex(std::string_view run);
  std::string_view NameOf(const Entry& entry, NameBuffer& buffer) const;
  // How the names of `a` and `b` (only their unique names when `uniqueOnly`) compare, as
  // std::string_view::compare gives it, unpacking them run by run only as far as they agree.
  int CompareNames(const Entry& a, const Entry& b, bool uniqueOnly) const;

  // Unpacks one packed name a run at a time.
  class RunReader {
   public:
    RunReader(const MessageFileList& list, const Entry& entry);
    // The next run's bytes (in a buffer of the reader's own for digits); empty at the end.
    std::string_view Next();

   private:
    const MessageFileList& list_;
    const char* next_;
    const char* end_;
    char digits_[kLongestDigitRun];
  };

  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t used_ = kBlockSize;  // bytes used of the last block; a full one makes the first
  std::vector<Entry> entries_;
  std::vector<std::string> runs_;  // the runs of other bytes that names are packed with
  std::unordered_map<std::string, std::uint8_t, RunHash, std::equal_to<>> runIndex_;  // in runs_
};

// The message files of the folder at `folderDirectory` of the Maildir `maildir`, sorted by
// file name, one per unique name (a file in cur/ wins over one of the same unique name in
// new/). Nothing when neither directory can be read. A symbolic link is a message when it
// leads to a regular file inside the Maildir (see maildir_links.h); an entry that leads out,
// or a folder or new/ or cur/ directory that does, is skipped with a warning.
MessageFileList ListMessageFiles(std::string_view maildir, std::string_view folderDirectory);

}  // namespace mapi

#endif  // PLATFORM_MAPI_MESSAGE_FILE_LIST_H
