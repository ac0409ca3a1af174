// TokenMap: a hash map from token bytes to a value, built for the hot paths of training and
// scoring.
//
// Tokens are copied once into one growing arena, so inserting a token allocates nothing but
// the occasional doubling of the arena, the entry list and the slot table. Entries keep their
// insertion order and are numbered from 0; Sorted() gives byte-wise token order, the order of
// the training data file. Views returned by KeyAt() stay valid only until the next insertion.
// The tokens' bytes may add up to 4 GiB; an insertion beyond that throws std::length_error.
#ifndef QUASTOR_TOKEN_MAP_H
#define QUASTOR_TOKEN_MAP_H

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quastor {

// A fast, well-mixed 64-bit hash of a byte string, read 8 bytes at a time.
inline std::uint64_t HashToken(std::string_view token) {
  constexpr std::uint64_t kMul1 = 0x9E3779B97F4A7C15ull;
  constexpr std::uint64_t kMul2 = 0xBF58476D1CE4E5B9ull;
  const char* p = token.data();
  std::size_t n = token.size();
  std::uint64_t h = kMul1 ^ n;
  while (n >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    h = (h ^ word) * kMul2;
    h ^= h >> 29;
    p += 8;
    n -= 8;
  }
  if (n > 0) {
    std::uint64_t word = 0;
    std::memcpy(&word, p, n);
    h = (h ^ word) * kMul1;
  }
  h ^= h >> 32;
  h *= kMul2;
  h ^= h >> 29;
  return h;
}

template <typename Value>
class TokenMap {
 public:
  static constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

  struct Insertion {
    std::size_t index;  // the entry's number
    bool inserted;      // true when the token was new
  };

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  void clear() {
    entries_.clear();
    arena_.clear();
    slots_.clear();
  }

  // Empties the map but keeps its memory, so that a map filled anew for each message
  // allocates nothing once it has grown to what messages need. A slot table grown past
  // kKeptSlots (by one very large message) is let go, so that emptying stays cheap.
  void ClearKeepingRoom() {
    entries_.clear();
    arena_.clear();
    if (slots_.size() > kKeptSlots) {
      slots_ = std::vector<Slot>();
    } else {
      std::fill(slots_.begin(), slots_.end(), Slot{});
    }
  }

  // Makes room for `count` entries in all, so that adding up to that many allocates no more
  // than their bytes (a load that knows its entry count grows nothing step by step).
  void Reserve(std::size_t count) {
    entries_.reserve(count);
    std::size_t slots = slots_.empty() ? 16 : slots_.size();
    while (count * 2 > slots) slots *= 2;
    if (slots > slots_.size()) Rehash(slots);
  }

  // Finds `token`; returns its entry number or kNotFound. `hash` must be HashToken(token).
  std::size_t Find(std::string_view token, std::uint64_t hash) const {
    if (slots_.empty()) return kNotFound;
    const std::uint32_t tag = static_cast<std::uint32_t>(hash);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = tag & mask;; i = (i + 1) & mask) {
      const Slot slot = slots_[i];
      if (slot.entry == 0) return kNotFound;
      if (slot.tag == tag && KeyAt(slot.entry - 1) == token) return slot.entry - 1;
    }
  }
  std::size_t Find(std::string_view token) const { return Find(token, HashToken(token)); }

  // Asks the processor to fetch the slot where a Find for `hash` begins, so that a caller with
  // many lookups to make can start the next ones before the current one ends.
  void Prefetch(std::uint64_t hash) const {
    if (!slots_.empty()) {
      __builtin_prefetch(&slots_[static_cast<std::uint32_t>(hash) & (slots_.size() - 1)]);
    }
  }

  // Finds `token`, adding it with a value-initialised Value when absent.
  Insertion Insert(std::string_view token, std::uint64_t hash) {
    if ((entries_.size() + 1) * 2 > slots_.size()) Grow();
    const std::uint32_t tag = static_cast<std::uint32_t>(hash);
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = tag & mask;
    for (;; i = (i + 1) & mask) {
      const Slot slot = slots_[i];
      if (slot.entry == 0) break;
      if (slot.tag == tag && KeyAt(slot.entry - 1) == token) return {slot.entry - 1, false};
    }
    // Offsets and lengths are 32 bits wide, which keeps an entry at 12 bytes for a count or a
    // probability; four gigabytes of distinct token text is far beyond any training.
    if (token.size() > kMaxArenaSize - arena_.size()) {
      throw std::length_error("TokenMap: more than 4 GiB of distinct token text");
    }
    entries_.push_back(Entry{static_cast<std::uint32_t>(arena_.size()),
                             static_cast<std::uint32_t>(token.size()), Value{}});
    arena_.append(token);
    slots_[i] = Slot{tag, static_cast<std::uint32_t>(entries_.size())};
    return {entries_.size() - 1, true};
  }
  Insertion Insert(std::string_view token) { return Insert(token, HashToken(token)); }

  // The value of `token`, added as Value{} when absent.
  Value& operator[](std::string_view token) { return ValueAt(Insert(token).index); }

  std::string_view KeyAt(std::size_t index) const {
    const Entry& e = entries_[index];
    return std::string_view(arena_.data() + e.offset, e.length);
  }
  Value& ValueAt(std::size_t index) { return entries_[index].value; }
  const Value& ValueAt(std::size_t index) const { return entries_[index].value; }

  // Entry numbers in ascending byte-wise order of their tokens.
  std::vector<std::uint32_t> Sorted() const {
    // Sorted by the tokens' first eight bytes taken as one number, which orders them as their
    // bytes would; only tokens that begin alike are compared in full. The head is kept as two
    // halves beside the entry number, 12 bytes an entry, since a save sorts a whole corpus at
    // the time a training holds the most memory.
    struct Keyed {
      std::uint32_t headHigh;
      std::uint32_t headLow;
      std::uint32_t index;
    };
    std::vector<Keyed> keyed(entries_.size());
    for (std::size_t i = 0; i < keyed.size(); ++i) {
      const std::uint64_t head = HeadOf(KeyAt(i));
      keyed[i] = Keyed{static_cast<std::uint32_t>(head >> 32), static_cast<std::uint32_t>(head),
                       static_cast<std::uint32_t>(i)};
    }
    std::sort(keyed.begin(), keyed.end(), [this](const Keyed& a, const Keyed& b) {
      if (a.headHigh != b.headHigh) return a.headHigh < b.headHigh;
      if (a.headLow != b.headLow) return a.headLow < b.headLow;
      return KeyAt(a.index) < KeyAt(b.index);
    });
    std::vector<std::uint32_t> order(keyed.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = keyed[i].index;
    return order;
  }

 private:
  static constexpr std::size_t kMaxArenaSize = UINT32_MAX;
  static constexpr std::size_t kKeptSlots = 1 << 14;  // 128 KiB of slots, 8,192 entries

  struct Entry {
    std::uint32_t offset;  // of the token's bytes in arena_
    std::uint32_t length;
    [[no_unique_address]] Value value;
  };
  struct Slot {
    std::uint32_t tag;    // low 32 bits of the token's hash; also its home position
    std::uint32_t entry;  // entry number + 1; 0 marks an empty slot
  };

  // The first eight bytes of `token` (zeros past its end), the first the most significant.
  static std::uint64_t HeadOf(std::string_view token) {
    std::uint64_t head = 0;
    for (std::size_t i = 0; i < 8; ++i) {
      head = (head << 8) | (i < token.size() ? static_cast<unsigned char>(token[i]) : 0u);
    }
    return head;
  }

  void Grow() { Rehash(slots_.empty() ? 16 : slots_.size() * 2); }

  // Moves every slot into a table of `size` slots, a power of two.
  void Rehash(std::size_t size) {
    std::vector<Slot> bigger(size);
    const std::size_t mask = bigger.size() - 1;
    for (const Slot& slot : slots_) {
      if (slot.entry == 0) continue;
      std::size_t i = slot.tag & mask;
      while (bigger[i].entry != 0) i = (i + 1) & mask;
      bigger[i] = slot;
    }
    slots_.swap(bigger);
  }

  std::vector<Entry> entries_;
  std::string arena_;
  std::vector<Slot> slots_;  // open addressing, linear probing, at most half full
};

}  // namespace quastor

#endif  // QUASTOR_TOKEN_MAP_H
