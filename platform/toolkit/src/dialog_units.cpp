/*
 * Scales dialog units by the font's metrics in whole numbers, edge by edge for a rectangle.
 */
#include "dialog_units.h"

#include <cstdint>

namespace toolkit {
namespace {

// value * numerator / denominator, rounded half away from zero.
int ScaleRounded(int value, int numerator, int denominator) {
  // 64 bits, so the product of two ints cannot overflow.
  const std::int64_t product = static_cast<std::int64_t>(value) * numerator;
  // Division truncates towards zero, so half is added or subtracted by sign: 14 / 4 gives 4, and
  // -14 / 4 gives -4.
  const std::int64_t half = denominator / 2;
  return static_cast<int>(product >= 0 ? (product + half) / denominator
                                       : (product - half) / denominator);
}

}  // namespace

int DialogUnitsToPixelsX(int units, FontMetrics font) {
  return ScaleRounded(units, font.averageCharWidth, 4);
}

int DialogUnitsToPixelsY(int units, FontMetrics font) {
  return ScaleRounded(units, font.height, 8);
}

RECT DialogUnitsToPixels(const RECT& units, FontMetrics font) {
  return {DialogUnitsToPixelsX(units.left, font), DialogUnitsToPixelsY(units.top, font),
          DialogUnitsToPixelsX(units.right, font), DialogUnitsToPixelsY(units.bottom, font)};
}

}  // namespace toolkit
