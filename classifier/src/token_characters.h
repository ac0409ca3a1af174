// The byte classes the tokenizers work with.
//
// Tokens are made of 66 byte values: '!', '$', the apostrophe, '-', the digits and the ASCII
// letters. Every other byte separates tokens, except that '.' and ',' may join a number
// (see TokenizeMessage).
#ifndef QUASTOR_TOKEN_CHARACTERS_H
#define QUASTOR_TOKEN_CHARACTERS_H

#include <array>
#include <cstdint>

namespace quastor {

enum class ByteClass : std::uint8_t {
  kSeparator,
  kDigit,         // '0' to '9'
  kOtherToken,    // a token byte that is not a digit
  kNumericPunct,  // '.' or ',': separators unless they continue a number
};

inline constexpr std::array<ByteClass, 256> kByteClasses = [] {
  std::array<ByteClass, 256> classes{};
  classes.fill(ByteClass::kSeparator);
  for (int c = '0'; c <= '9'; ++c) classes[static_cast<unsigned>(c)] = ByteClass::kDigit;
  for (int c = 'A'; c <= 'Z'; ++c) classes[static_cast<unsigned>(c)] = ByteClass::kOtherToken;
  for (int c = 'a'; c <= 'z'; ++c) classes[static_cast<unsigned>(c)] = ByteClass::kOtherToken;
  for (char c : {'!', '$', '\'', '-'})
    classes[static_cast<unsigned char>(c)] = ByteClass::kOtherToken;
  classes[static_cast<unsigned char>('.')] = ByteClass::kNumericPunct;
  classes[static_cast<unsigned char>(',')] = ByteClass::kNumericPunct;
  return classes;
}();

inline ByteClass ClassOf(char c) { return kByteClasses[static_cast<unsigned char>(c)]; }

// True for the 66 token bytes.
inline bool IsTokenByte(char c) {
  ByteClass k = ClassOf(c);
  return k == ByteClass::kDigit || k == ByteClass::kOtherToken;
}

}  // namespace quastor

#endif  // QUASTOR_TOKEN_CHARACTERS_H
