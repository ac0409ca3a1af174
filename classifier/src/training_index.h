// The training index: a binary companion of the training data file, "<file>.index" beside it,
// for a program that scores one message and must not spend its start-up reading the whole
// text file. It holds the probability table in a hash table that is mapped, not read, so that
// a load looks up only the message's tokens.
//
// The text file stays the training's truth, and the index is only ever a copy of it: it names
// the text file it was made from (size, device, inode, modification time and a checksum of
// its first kHeadBytes) and is used only while that file is still in place unchanged. Each
// save writes it after the text file; one that is missing, cut short, damaged, of another
// format or of another text file is ignored and rebuilt by the next save.
//
// Layout, in the machine's own byte order (a magic and a byte-order mark tell another's):
//   IndexHeader
//   Slot[slotCount]     open addressing on HashToken, linear probing, at most half full
//   Entry[entryCount]
//   keyBytes bytes      the tokens, one after another
#ifndef QUASTOR_TRAINING_INDEX_H
#define QUASTOR_TRAINING_INDEX_H

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "mapped_file.h"
#include "message_scorer.h"

namespace quastor {

// How much of the text file's start the checksum covers.
inline constexpr std::size_t kHeadBytes = 4096;

// What names one version of a text file.
struct TextFileIdentity {
  std::uint64_t size = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t modifiedSeconds = 0;
  std::int64_t modifiedNanoseconds = 0;
  std::uint64_t headChecksum = 0;

  friend bool operator==(const TextFileIdentity&, const TextFileIdentity&) = default;
};

// The identity of the file whose status is `status` and whose first bytes are `head` (its
// first kHeadBytes, or all of it when shorter; more are not looked at).
TextFileIdentity IdentityOf(const struct stat& status, std::string_view head);

// The identity of the file open as `fd`, read through the descriptor; nothing when it cannot
// be read.
std::optional<TextFileIdentity> IdentityOfOpenFile(int fd);

std::string TrainingIndexPath(const std::string& trainingFile);

// The index of the text file `text`, which holds `table` with these message counts. Each
// probability is stored as the text file gives it back (its six digits read again), so that
// a score from the index equals, bit for bit, one from loading the text file.
std::string FormatTrainingIndex(const TextFileIdentity& text, std::uint32_t nonSpamMessages,
                                std::uint32_t spamMessages, const TokenProbabilities& table);

class TrainingIndex {
 public:
  // The index at `path`, mapped, when it is whole and made from the text file `text`;
  // nothing otherwise.
  static std::optional<TrainingIndex> Open(const std::string& path, const TextFileIdentity& text);

  // The probability of `token`, or nothing when the table has none. An entry that points
  // outside the file counts as absent.
  std::optional<float> Find(std::string_view token) const;

  std::uint32_t nonSpamMessages() const;
  std::uint32_t spamMessages() const;

 private:
  explicit TrainingIndex(MappedFile file) : file_(std::move(file)) {}

  MappedFile file_;
};

}  // namespace quastor

#endif  // QUASTOR_TRAINING_INDEX_H
