// Dialog units to pixels.
#include "dialog_units.h"

#include <gtest/gtest.h>

namespace toolkit {
namespace {

TEST(DialogUnitsTest, AQuarterCharacterAcrossAndAnEighthDownRoundedToTheNearest) {
  struct Case {
    int units;
    FontMetrics font;
    int x;
    int y;
  };
  const Case cases[] = {
      {186, {1, 1}, 47, 23},                              // a console cell: 46.5 and 23.25
      {172, {1, 1}, 43, 22},                              // 21.5 rounds up
      {186, {6, 13}, 279, 302},                           // 302.25
      {0, {6, 13}, 0, 0},       {-7, {6, 13}, -11, -11},  // -10.5 and -11.375, away from zero
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DialogUnitsToPixelsX(c.units, c.font), c.x) << c.units;
    EXPECT_EQ(DialogUnitsToPixelsY(c.units, c.font), c.y) << c.units;
  }
  const RECT pixels = DialogUnitsToPixels({7, 28, 179, 42}, {1, 1});
  EXPECT_EQ(pixels.left, 2);
  EXPECT_EQ(pixels.top, 4);
  EXPECT_EQ(pixels.right, 45);
  EXPECT_EQ(pixels.bottom, 5);
}

}  // namespace
}  // namespace toolkit
