/*
 * Turns the bytes of one read into character codes in a single pass; nothing is carried over
 * between calls, so an escape sequence is recognised only within one read.
 */
#include "terminal_keys.h"

namespace toolkit {

std::vector<WPARAM> CharactersFromTerminal(std::string_view bytes) {
  std::vector<WPARAM> characters;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte == 0x1B && i + 1 < bytes.size() && (bytes[i + 1] == '[' || bytes[i + 1] == 'O')) {
      if (bytes[i + 1] == 'O') {
        i += 2;  // ESC O and one byte
        continue;
      }
      // ESC [ parameters, then one final byte from '@' to '~'.
      i += 2;
      while (i < bytes.size() && (bytes[i] < '@' || bytes[i] > '~')) ++i;
      // The index stands on the final byte, which the loop's own step passes. For ESC [ A x it
      // goes 0, 2, 3, and only x is kept.
      continue;
    }
    if (byte == '\n' || byte == '\r') {
      characters.push_back(VK_RETURN);
    } else if (byte == 0x7F) {
      characters.push_back(0x08);
    } else {
      characters.push_back(byte);
    }
  }
  return characters;
}

}  // namespace toolkit
