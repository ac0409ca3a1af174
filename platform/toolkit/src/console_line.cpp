/*
 * Builds the live line by sizing the bar first and giving the caption and status the room that
 * remains. Widths are counted in UTF-8 characters, found by skipping continuation bytes, so a cut
 * does not split a multi-byte character.
 */
#include "console_line.h"

#include <algorithm>
#include <cmath>

namespace toolkit {
namespace {

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::size_t CharacterCount(const std::string& text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return !IsContinuationByte(c); }));
}

// The first `count` characters of `text`.
std::string FirstCharacters(const std::string& text, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t seen = 0; end < text.size(); ++end) {
    // The count advances on the first byte of a character alone, so the loop stops where character
    // number `count` begins, after all bytes of the one before it.
    if (!IsContinuationByte(text[end]) && seen++ == count) break;
  }
  return text.substr(0, end);
}

std::string CutToWidth(const std::string& text, std::size_t width) {
  if (CharacterCount(text) <= width) return text;
  if (width < 3) return FirstCharacters(text, width);
  return FirstCharacters(text, width - 3) + "...";
}

}  // namespace

std::string FormatProgressLine(const std::string& caption, const std::string& status,
                               double fraction, int barWidth, int columns) {
  const int width = std::max(columns - 1, 0);
  // With barWidth 30 and columns 80, width is 79 and a third of it 26, which leaves 24 cells
  // between the brackets.
  const int inner = std::min(barWidth, width / 3) - 2;  // less the brackets
  std::string bar;
  if (inner > 0) {
    const double filled = std::clamp(fraction, 0.0, 1.0) * inner;
    // Rounding down keeps the last cell open until the fraction reaches 1: 0.99 of 24 cells is
    // 23.76, shown as 23.
    const auto full = static_cast<std::size_t>(std::floor(filled));
    bar = "[" + std::string(full, '#') + std::string(static_cast<std::size_t>(inner) - full, '.') +
          "]";
  }

  std::string text = caption;
  if (!status.empty()) text += (text.empty() ? "" : "  ") + status;
  // The 2 is the gap before the bar: 79 less a 26-character bar leaves 51.
  const int room = width - (bar.empty() ? 0 : static_cast<int>(bar.size()) + 2);
  text = CutToWidth(text, static_cast<std::size_t>(std::max(room, 0)));
  if (bar.empty()) return text;
  return text.empty() ? bar : text + "  " + bar;
}

}  // namespace toolkit
