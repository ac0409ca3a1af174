/*
 * Builds and reads a binary hash table of token probabilities. FormatTrainingIndex lays out
 * header, slots, entries and key bytes in one string; TrainingIndex::Open maps such a file and
 * accepts it only if the header matches the expected text file and the section sizes add up. Find
 * then probes the mapped bytes directly, going from slot to entry to key. Writer and reader must
 * derive the section offsets, the tag and the starting slot in the same way, because none of these
 * rules is stored in the file.
 */
#include "training_index.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "token_map.h"
#include "util/file_io.h"

namespace quastor {
namespace {

constexpr char kMagic[8] = {'Q', 'S', 'T', 'R', 'I', 'D', 'X', '\n'};
// Open accepts this value only, so a change to the layout of the structs below needs a new number;
// otherwise old files would be read under the new layout.
constexpr std::uint32_t kVersion = 1;
// Stored as a native integer: a machine of the opposite byte order reads 0x04030201, and Open
// refuses the file.
constexpr std::uint32_t kByteOrderMark = 0x01020304;

// Copied to and from the file as raw memory, so the order and width of the fields are the file
// format.
struct IndexHeader {
  char magic[8];
  std::uint32_t version;
  std::uint32_t byteOrder;
  std::uint64_t textSize;
  std::uint64_t textDevice;
  std::uint64_t textInode;
  std::int64_t textModifiedSeconds;
  std::int64_t textModifiedNanoseconds;
  std::uint64_t textHeadChecksum;
  std::uint32_t nonSpamMessages;
  std::uint32_t spamMessages;
  std::uint64_t slotCount;
  std::uint64_t entryCount;
  std::uint64_t keyBytes;
};

// Keeping the tag here lets Find pass over most other tokens without touching their entries or
// keys.
struct Slot {
  std::uint32_t tag;    // low 32 bits of the token's hash
  std::uint32_t entry;  // entry number + 1; 0 marks an empty slot
};

// keyOffset counts from the start of the key bytes, not from the start of the file.
struct Entry {
  std::uint32_t keyOffset;
  std::uint32_t keyLength;
  float probability;
};

// Copies instead of casting a pointer, since `offset` need not be aligned for T. There is no
// bounds check: the caller must know that sizeof(T) bytes lie at `offset`.
template <typename T>
T ReadAt(std::string_view bytes, std::size_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

IndexHeader HeaderOf(std::string_view bytes) { return ReadAt<IndexHeader>(bytes, 0); }

// The float the text file's six digits give back.
float AsWrittenInText(float value) {
  char digits[32];
  // Format and precision must stay equal to those of AppendProbability in training_data_file.cpp,
  // or scores from the index and from the text would drift apart. For example, 1/3 becomes
  // "0.333333" and is read back as the float nearest to that.
  const auto written =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 6);
  float read = value;
  std::from_chars(digits, written.ptr, read, std::chars_format::general);
  return read;
}

// Whether the sizes in `header` add up to exactly `fileSize` bytes, without overflow, in a
// table that a probe always leaves.
bool SizesAgree(const IndexHeader& header, std::size_t fileSize) {
  const std::uint64_t slots = header.slotCount;
  const std::uint64_t entries = header.entryCount;
  // A power of two lets slotCount - 1 serve as the probe mask, and fewer entries than slots leaves
  // at least one slot empty.
  if (slots == 0 || (slots & (slots - 1)) != 0 || entries >= slots) return false;
  // Open has already made sure that the file is at least a header long, so this cannot wrap.
  std::uint64_t rest = fileSize - sizeof(IndexHeader);
  // Dividing what is left, rather than multiplying a count from the file, avoids overflow. With
  // 176 bytes after the header, 16 slots of 8 bytes leave 48 and 3 entries of 12 bytes leave 12,
  // which must equal keyBytes.
  if (slots > rest / sizeof(Slot)) return false;
  rest -= slots * sizeof(Slot);
  if (entries > rest / sizeof(Entry)) return false;
  rest -= entries * sizeof(Entry);
  return rest == header.keyBytes;
}

}  // namespace

TextFileIdentity IdentityOf(const struct stat& status, std::string_view head) {
  TextFileIdentity identity;
  identity.size = static_cast<std::uint64_t>(status.st_size);
  identity.device = static_cast<std::uint64_t>(status.st_dev);
  identity.inode = static_cast<std::uint64_t>(status.st_ino);
  identity.modifiedSeconds = static_cast<std::int64_t>(status.st_mtim.tv_sec);
  identity.modifiedNanoseconds = static_cast<std::int64_t>(status.st_mtim.tv_nsec);
  identity.headChecksum = HashToken(head.substr(0, kHeadBytes));
  return identity;
}

std::optional<TextFileIdentity> IdentityOfOpenFile(int fd) {
  struct stat status;
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  char head[kHeadBytes];
  std::size_t got = 0;
  while (got < sizeof head) {
    // pread leaves the descriptor's file position alone. It may return fewer bytes than asked for,
    // hence the loop; a file shorter than the buffer ends it at the zero read.
    const ssize_t read = ::pread(fd, head + got, sizeof head - got, static_cast<off_t>(got));
    if (read < 0 && errno == EINTR) continue;
    if (read < 0) return std::nullopt;
    if (read == 0) break;
    got += static_cast<std::size_t>(read);
  }
  return IdentityOf(status, std::string_view(head, got));
}

std::string TrainingIndexPath(const std::string& trainingFile) { return trainingFile + ".index"; }

std::string FormatTrainingIndex(const TextFileIdentity& text, std::uint32_t nonSpamMessages,
                                std::uint32_t spamMessages, const TokenProbabilities& table) {
  // Doubles from 16 until there are more than twice as many slots as entries: 7 tokens need 15 and
  // stay at 16, 8 tokens need 17 and get 32.
  std::uint64_t slotCount = 16;
  while (slotCount < 2 * static_cast<std::uint64_t>(table.size()) + 1) slotCount *= 2;
  std::uint64_t keyBytes = 0;
  for (std::size_t i = 0; i < table.size(); ++i) keyBytes += table.KeyAt(i).size();

  IndexHeader header{};
  std::memcpy(header.magic, kMagic, sizeof kMagic);
  header.version = kVersion;
  header.byteOrder = kByteOrderMark;
  header.textSize = text.size;
  header.textDevice = text.device;
  header.textInode = text.inode;
  header.textModifiedSeconds = text.modifiedSeconds;
  header.textModifiedNanoseconds = text.modifiedNanoseconds;
  header.textHeadChecksum = text.headChecksum;
  header.nonSpamMessages = nonSpamMessages;
  header.spamMessages = spamMessages;
  header.slotCount = slotCount;
  header.entryCount = table.size();
  header.keyBytes = keyBytes;

  // Every part is written in place in the one string that is saved, so that a save holds the
  // index once (it is as large as the table itself).
  const std::size_t slotsAt = sizeof header;
  const std::size_t entriesAt = slotsAt + slotCount * sizeof(Slot);
  const std::size_t keysAt = entriesAt + table.size() * sizeof(Entry);
  std::string out(keysAt + keyBytes, '\0');  // every slot empty
  std::memcpy(out.data(), &header, sizeof header);
  std::size_t keyOffset = 0;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const std::string_view token = table.KeyAt(i);
    const auto tag = static_cast<std::uint32_t>(HashToken(token));
    std::size_t at = tag & (slotCount - 1);
    // Ends because the table always has free slots. With 16 slots, a tag ending in hex F starts at
    // slot 15 and wraps to slot 0 if that is taken.
    while (ReadAt<Slot>(out, slotsAt + at * sizeof(Slot)).entry != 0)
      at = (at + 1) & (slotCount - 1);
    // Entries keep the table's own order; the number is shifted by one so that 0 can mean empty.
    const Slot slot{tag, static_cast<std::uint32_t>(i + 1)};
    std::memcpy(out.data() + slotsAt + at * sizeof(Slot), &slot, sizeof slot);
    const Entry entry{static_cast<std::uint32_t>(keyOffset),
                      static_cast<std::uint32_t>(token.size()), AsWrittenInText(table.ValueAt(i))};
    std::memcpy(out.data() + entriesAt + i * sizeof(Entry), &entry, sizeof entry);
    std::memcpy(out.data() + keysAt + keyOffset, token.data(), token.size());
    keyOffset += token.size();
  }
  return out;
}

std::optional<TrainingIndex> TrainingIndex::Open(const std::string& path,
                                                 const TextFileIdentity& text) {
  util::FileDescriptor file;
  if (util::OpenFile(path, O_RDONLY, util::Links::kRefuse, &file) != 0) return std::nullopt;
  std::optional<MappedFile> mapped = MappedFile::Map(file.Get());
  // The length must be checked before HeaderOf, which copies a full header without looking at the
  // size.
  if (!mapped || mapped->bytes().size() < sizeof(IndexHeader)) return std::nullopt;
  const IndexHeader header = HeaderOf(mapped->bytes());
  // Filled by position, so the order must follow the fields of TextFileIdentity; two swapped
  // fields of the same type would still compile and make the comparison fail.
  const TextFileIdentity madeFrom{header.textSize,
                                  header.textDevice,
                                  header.textInode,
                                  header.textModifiedSeconds,
                                  header.textModifiedNanoseconds,
                                  header.textHeadChecksum};
  if (std::memcmp(header.magic, kMagic, sizeof kMagic) != 0 || header.version != kVersion ||
      header.byteOrder != kByteOrderMark || madeFrom != text ||
      !SizesAgree(header, mapped->bytes().size())) {
    return std::nullopt;
  }
  return TrainingIndex(std::move(*mapped));
}

std::optional<float> TrainingIndex::Find(std::string_view token) const {
  const std::string_view bytes = file_.bytes();
  const IndexHeader header = HeaderOf(bytes);
  const std::size_t slotsAt = sizeof(IndexHeader);
  const std::size_t entriesAt = slotsAt + header.slotCount * sizeof(Slot);
  const std::size_t keysAt = entriesAt + header.entryCount * sizeof(Entry);
  const std::uint64_t hash = HashToken(token);
  const auto tag = static_cast<std::uint32_t>(hash);
  const std::uint64_t mask = header.slotCount - 1;
  std::uint64_t at = tag & mask;
  // A sound index always has an empty slot; a damaged one is searched once round, no more.
  for (std::uint64_t probes = 0; probes < header.slotCount; ++probes, at = (at + 1) & mask) {
    const Slot slot = ReadAt<Slot>(bytes, slotsAt + at * sizeof(Slot));
    // An empty slot proves the token absent, since the writer would have used that slot for it.
    // The upper bound keeps the entry read below inside the entry section.
    if (slot.entry == 0 || slot.entry > header.entryCount) return std::nullopt;
    if (slot.tag != tag) continue;
    const Entry entry = ReadAt<Entry>(bytes, entriesAt + (slot.entry - 1) * sizeof(Entry));
    // The offset is tested first so that the subtraction cannot wrap. With 100 key bytes, offset
    // 90 and length 20 fail because only 10 bytes remain.
    if (entry.keyOffset > header.keyBytes || entry.keyLength > header.keyBytes - entry.keyOffset) {
      return std::nullopt;
    }
    // Different tokens can share a 32-bit tag, so only the full key decides; on a mismatch the
    // probe goes on.
    if (bytes.substr(keysAt + entry.keyOffset, entry.keyLength) == token) {
      return entry.probability;
    }
  }
  return std::nullopt;
}

// Read from the mapped header on each call; Open has already checked that a whole header is there.
std::uint32_t TrainingIndex::nonSpamMessages() const {
  return HeaderOf(file_.bytes()).nonSpamMessages;
}

std::uint32_t TrainingIndex::spamMessages() const { return HeaderOf(file_.bytes()).spamMessages; }

}  // namespace quastor
