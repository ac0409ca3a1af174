// The tokenizer on any bytes: the tokens must not depend on how the message is cut into
// chunks, and the corpus built from a message must count exactly the tokens it holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "token_corpus.h"
#include "tokenize_message.h"

namespace {

struct TokenList {
  void AddToken(std::string_view token) { tokens.emplace_back(token); }
  std::vector<std::string> tokens;
};

bool IsTokenOrNumberByte(char c) { return quastor::ClassOf(c) != quastor::ByteClass::kSeparator; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);

  TokenList whole;
  quastor::MessageTokenizer<TokenList>(whole).Feed(bytes, size);

  // Chunk sizes of 1 to 8 bytes taken from the message itself, so that the fuzzer steers the
  // cuts as well as the bytes.
  TokenList chunked;
  {
    quastor::MessageTokenizer<TokenList> tokenizer(chunked);
    std::size_t offset = 0;
    for (std::size_t i = 0; offset < size; ++i) {
      const std::size_t chunk = std::min<std::size_t>(data[i % size] % 8 + 1, size - offset);
      tokenizer.Feed(bytes + offset, chunk);
      offset += chunk;
    }
  }
  if (chunked.tokens != whole.tokens) std::abort();

  std::istringstream stream(std::string(bytes, size));
  TokenList streamed;
  if (!quastor::TokenizeMessage(stream, streamed) || streamed.tokens != whole.tokens) std::abort();

  std::map<std::string, std::uint32_t> expected;
  for (const std::string& token : whole.tokens) {
    if (token.empty() || !quastor::IsTokenByte(token.front())) std::abort();
    for (char c : token) {
      if (!IsTokenOrNumberByte(c)) std::abort();
    }
    ++expected[token];
  }

  std::istringstream message(std::string(bytes, size));
  quastor::TokenCorpus corpus;
  corpus.AddMessage(message);
  if (corpus.messageCount() != 1 || corpus.tokenCounts().size() != expected.size()) std::abort();
  auto next = expected.begin();
  for (std::size_t i : corpus.tokenCounts().Sorted()) {
    if (next == expected.end() || corpus.tokenCounts().KeyAt(i) != next->first ||
        corpus.tokenCounts().ValueAt(i) != next->second ||
        corpus.CountOf(next->first) != next->second) {
      std::abort();
    }
    ++next;
  }
  return 0;
}
