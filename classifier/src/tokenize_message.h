// TokenizeMessage: cuts a message into tokens.
//
// A token is a run of token bytes (see token_characters.h), taken byte for byte without case
// folding or decoding. A '.' or ',' joins a token only directly after a digit while the token
// so far holds nothing but digits, '.' and ',', so numbers such as 3.14, 1,000,000 and
// 192.168.0.1 stay whole. A token is emitted when a separator ends it; a token still pending
// at the end of the stream is discarded.
#ifndef QUASTOR_TOKENIZE_MESSAGE_H
#define QUASTOR_TOKENIZE_MESSAGE_H

#include <cstddef>
#include <istream>
#include <string>
#include <string_view>

#include "stream_chunks.h"
#include "token_characters.h"

namespace quastor {

// The run state of one message: fed chunk by chunk, it hands every finished token to
// sink.AddToken(std::string_view). A token that lies within one chunk is handed on as a view
// into the chunk; only a token that spans chunks is copied.
template <typename Sink>
class MessageTokenizer {
 public:
  explicit MessageTokenizer(Sink& sink) : sink_(sink) {}

  void Feed(const char* data, std::size_t size) {
    const char* const end = data + size;
    const char* tokenBegin = data;  // where the pending token's bytes in this chunk begin
    for (const char* p = data; p != end; ++p) {
      switch (ClassOf(*p)) {
        case ByteClass::kDigit:
          if (!inToken_) Begin(tokenBegin, p);
          previousWasDigit_ = true;
          continue;
        case ByteClass::kOtherToken:
          if (!inToken_) Begin(tokenBegin, p);
          notNumeric_ = true;
          previousWasDigit_ = false;
          continue;
        case ByteClass::kNumericPunct:
          // After a digit the token is pending, so the byte simply joins it.
          if (previousWasDigit_ && !notNumeric_) {
            previousWasDigit_ = false;
            continue;
          }
          break;
        case ByteClass::kSeparator:
          break;
      }
      previousWasDigit_ = false;
      if (inToken_) Emit(tokenBegin, p);
    }
    if (inToken_) spill_.append(tokenBegin, end);
  }

 private:
  void Begin(const char*& tokenBegin, const char* p) {
    inToken_ = true;
    tokenBegin = p;
  }

  void Emit(const char* tokenBegin, const char* tokenEnd) {
    if (spill_.empty()) {
      sink_.AddToken(std::string_view(tokenBegin, static_cast<std::size_t>(tokenEnd - tokenBegin)));
    } else {
      spill_.append(tokenBegin, tokenEnd);
      sink_.AddToken(std::string_view(spill_));
      spill_.clear();
    }
    inToken_ = false;
    notNumeric_ = false;
  }

  Sink& sink_;
  std::string spill_;              // the pending token's bytes from earlier chunks
  bool inToken_ = false;           // a token is pending
  bool notNumeric_ = false;        // the pending token holds a byte other than a digit, '.', ','
  bool previousWasDigit_ = false;  // the previous byte was a decimal digit
};

// Reads `message` to its end and hands every token to sink.AddToken(std::string_view), in the
// order in which the tokens end. Returns whether the stream was readable on entry: a stream
// already failed is left alone and yields nothing.
template <typename Sink>
bool TokenizeMessage(std::istream& message, Sink& sink) {
  MessageTokenizer<Sink> tokenizer(sink);
  return ReadStreamInChunks(
      message, [&tokenizer](const char* data, std::size_t size) { tokenizer.Feed(data, size); });
}

}  // namespace quastor

#endif  // QUASTOR_TOKENIZE_MESSAGE_H
