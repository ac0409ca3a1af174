/*
 * Collects a message's tokens by passing the corpus itself to the tokenizer as sink, and replaces
 * or empties counts and message count together.
 */
#include "token_corpus.h"

#include <utility>

#include "tokenize_message.h"

namespace quastor {

void TokenCorpus::AddMessage(std::istream& message) {
  if (TokenizeMessage(message, *this)) ++messageCount_;
}

void TokenCorpus::Assign(TokenCounts counts, std::uint32_t messageCount) {
  tokenCounts_ = std::move(counts);
  messageCount_ = messageCount;
}

void TokenCorpus::Clear() {
  tokenCounts_.clear();
  messageCount_ = 0;
}

}  // namespace quastor
