#include "message_file_list.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

#include "maildir_links.h"

namespace mapi {

namespace {

// The packed forms' first bytes: below kLiteral, the index of a run in the list's table; then a
// run of other bytes given whole (its length, its bytes), for when the table is full; from
// kDigits, a run of (first byte - kDigits) digits, whose value follows in little-endian order.
constexpr std::uint8_t kLiteral = 0x7F;
constexpr std::uint8_t kDigits = 0x80;
// The bytes that the value of a run of n digits needs: 10^n - 1 < 256^bytes.
constexpr std::array<std::uint8_t, MessageFileList::kLongestDigitRun + 1> kDigitRunBytes = {
    0, 1, 1, 2, 2, 3, 3, 3, 4, 4, 5, 5, 5, 6, 6, 7, 7, 8, 8, 8};
// The longest packed name: a run of one digit and one other byte given whole, over and over.
constexpr std::size_t kLongestPacked = 255 / 2 * 5 + 3;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void MessageFileList::Add(MessageDirectory directory, std::string_view name) {
  if (name.size() > std::numeric_limits<std::uint8_t>::max()) {
    throw std::length_error("a message file name longer than a file name can be");
  }
  char packed[kLongestPacked];
  const std::size_t length = Pack(name, packed);
  if (kBlockSize - used_ < length) {
    if (blocks_.size() >= std::numeric_limits<std::uint32_t>::max() / kBlockSize) {
      throw std::length_error("message file names beyond 4 GiB");
    }
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlockSize));
    used_ = 0;
  }
  std::memcpy(blocks_.back().get() + used_, packed, length);
  entries_.push_back(Entry{static_cast<std::uint32_t>((blocks_.size() - 1) * kBlockSize + used_),
                           static_cast<std::uint16_t>(length), directory});
  used_ += length;
}

std::size_t MessageFileList::Pack(std::string_view name, char* packed) {
  std::size_t length = 0;
  for (std::size_t start = 0; start < name.size();) {
    std::size_t end = start;
    if (IsDigit(name[start])) {
      std::uint64_t value = 0;
      while (end < name.size() && end - start < kLongestDigitRun && IsDigit(name[end])) {
        value = value * 10 + static_cast<std::uint64_t>(name[end++] - '0');
      }
      packed[length++] = static_cast<char>(kDigits + (end - start));
      for (std::size_t byte = 0; byte < kDigitRunBytes[end - start]; ++byte) {
        packed[length++] = static_cast<char>(value >> (8 * byte));
      }
    } else {
      while (end < name.size() && !IsDigit(name[end])) ++end;
      const std::string_view run = name.substr(start, end - start);
      if (const std::optional<std::uint8_t> index = RunIndex(run)) {
        packed[length++] = static_cast<char>(*index);
      } else {
        packed[length++] = static_cast<char>(kLiteral);
        packed[length++] = static_cast<char>(run.size());
        std::memcpy(packed + length, run.data(), run.size());
        length += run.size();
      }
    }
    start = end;
  }
  return length;
}

std::optional<std::uint8_t> MessageFileList::RunIndex(std::string_view run) {
  if (const auto found = runIndex_.find(run); found != runIndex_.end()) return found->second;
  if (runs_.size() >= kLiteral) return std::nullopt;
  const auto index = static_cast<std::uint8_t>(runs_.size());
  runs_.emplace_back(run);
  runIndex_.emplace(runs_.back(), index);
  return index;
}

std::string_view MessageFileList::NameOf(const Entry& entry, NameBuffer& buffer) const {
  std::size_t length = 0;
  RunReader runs(*this, entry);
  for (std::string_view run = runs.Next(); !run.empty(); run = runs.Next()) {
    std::memcpy(buffer.data() + length, run.data(), run.size());
    length += run.size();
  }
  return {buffer.data(), length};
}

MessageFileList::RunReader::RunReader(const MessageFileList& list, const Entry& entry)
    : list_(list),
      next_(list.blocks_[entry.offset / kBlockSize].get() + entry.offset % kBlockSize),
      end_(next_ + entry.length) {}

std::string_view MessageFileList::RunReader::Next() {
  if (next_ == end_) return {};
  const auto first = static_cast<std::uint8_t>(*next_++);
  if (first >= kDigits) {
    const std::size_t digits = first - kDigits;
    std::uint64_t value = 0;
    for (std::size_t byte = 0; byte < kDigitRunBytes[digits]; ++byte) {
      value |= std::uint64_t{static_cast<std::uint8_t>(*next_++)} << (8 * byte);
    }
    for (std::size_t i = digits; i > 0; --i) {
      digits_[i - 1] = static_cast<char>('0' + value % 10);
      value /= 10;
    }
    return {digits_, digits};
  }
  if (first == kLiteral) {
    const auto size = static_cast<std::uint8_t>(*next_++);
    const std::string_view run(next_, size);
    next_ += size;
    return run;
  }
  return list_.runs_[first];
}

int MessageFileList::CompareNames(const Entry& a, const Entry& b, bool uniqueOnly) const {
  // Most names differ within their first runs: each name is unpacked only as far as the two
  // agree. A unique name ends at the first ':', which is in a run of other bytes.
  RunReader runsA(*this, a);
  RunReader runsB(*this, b);
  bool endedA = false;
  bool endedB = false;
  const auto next = [uniqueOnly](RunReader& runs, bool& ended) {
    std::string_view run = ended ? std::string_view() : runs.Next();
    if (uniqueOnly) {
      if (const std::size_t colon = run.find(':'); colon != std::string_view::npos) {
        run = run.substr(0, colon);
        ended = true;
      }
    }
    if (run.empty()) ended = true;
    return run;
  };
  std::string_view pendingA;
  std::string_view pendingB;
  while (true) {
    while (pendingA.empty() && !endedA) pendingA = next(runsA, endedA);
    while (pendingB.empty() && !endedB) pendingB = next(runsB, endedB);
    if (pendingA.empty() || pendingB.empty()) {
      return pendingA.empty() ? (pendingB.empty() ? 0 : -1) : 1;
    }
    const std::size_t common = std::min(pendingA.size(), pendingB.size());
    if (const int order = pendingA.substr(0, common).compare(pendingB.substr(0, common));
        order != 0) {
      return order;
    }
    pendingA.remove_prefix(common);
    pendingB.remove_prefix(common);
  }
}

MessageFile MessageFileList::At(std::size_t index) const {
  NameBuffer buffer;
  return MessageFile{DirectoryAt(index), std::string(NameAt(index, buffer))};
}

void MessageFileList::SortKeepingOnePerUniqueName() {
  const auto uniqueLess = [this](const Entry& a, const Entry& b) {
    return CompareNames(a, b, true) < 0;
  };
  const auto sameUnique = [this](const Entry& a, const Entry& b) {
    return CompareNames(a, b, true) == 0;
  };
  // The stable sort keeps the order of addition among the files of one unique name.
  std::stable_sort(entries_.begin(), entries_.end(), uniqueLess);
  auto kept = entries_.begin();
  for (auto run = entries_.begin(); run != entries_.end();) {
    auto next = run + 1;
    while (next != entries_.end() && sameUnique(*next, *run)) ++next;
    *kept++ = *(next - 1);
    run = next;
  }
  entries_.erase(kept, entries_.end());
  // In the order of their unique names the files are nearly always in the order of their
  // names too (the two differ only where one unique name begins another): sort only when
  // needed.
  const auto byName = [this](const Entry& a, const Entry& b) {
    return CompareNames(a, b, false) < 0;
  };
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
