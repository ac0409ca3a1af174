// TokenCorpus: how often each token occurred in the messages of one kind (spam or nonspam),
// and how many messages were added.
#ifndef QUASTOR_TOKEN_CORPUS_H
#define QUASTOR_TOKEN_CORPUS_H

#include <cstdint>
#include <istream>
#include <string_view>

#include "token_map.h"

namespace quastor {

using TokenCounts = TokenMap<std::uint32_t>;

class TokenCorpus {
 public:
  // Counts every occurrence of every token of `message`, read to its end, and then counts the
  // message itself, whether or not it held a token. A stream already failed changes nothing.
  void AddMessage(std::istream& message);

  // The tokenizer's sink: one more occurrence of `token`. Counts wrap at 2^32 unguarded.
  void AddToken(std::string_view token) { ++tokenCounts_[token]; }

  // The count of `token`, 0 when it never occurred.
  std::uint32_t CountOf(std::string_view token) const {
    const std::size_t i = tokenCounts_.Find(token);
    return i == TokenCounts::kNotFound ? 0 : tokenCounts_.ValueAt(i);
  }

  // Sets the count of `token`, as a load from a file does.
  void SetCount(std::string_view token, std::uint32_t count) { tokenCounts_[token] = count; }

  // Makes room for `count` tokens in all (see TokenMap::Reserve).
  void Reserve(std::size_t count) { tokenCounts_.Reserve(count); }

  // Replaces the whole content, as bulk training does.
  void Assign(TokenCounts counts, std::uint32_t messageCount);

  // Empties the corpus: no tokens, message count 0.
  void Clear();

  const TokenCounts& tokenCounts() const { return tokenCounts_; }
  std::uint32_t messageCount() const { return messageCount_; }

 private:
  TokenCounts tokenCounts_;
  std::uint32_t messageCount_ = 0;
};

}  // namespace quastor

#endif  // QUASTOR_TOKEN_CORPUS_H
