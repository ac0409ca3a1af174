// Dialog units to pixels: the one place where a template's sizes meet a font.
#ifndef PLATFORM_TOOLKIT_DIALOG_UNITS_H
#define PLATFORM_TOOLKIT_DIALOG_UNITS_H

#include "platform/window.h"

namespace toolkit {

// The dialog font's average character width and height, in pixels (on a console, in cells).
struct FontMetrics {
  int averageCharWidth;
  int height;
};

// A horizontal dialog unit is a quarter of the average character width, a vertical one an
// eighth of the height; results are rounded to the nearest pixel.
int DialogUnitsToPixelsX(int units, FontMetrics font);
int DialogUnitsToPixelsY(int units, FontMetrics font);
RECT DialogUnitsToPixels(const RECT& units, FontMetrics font);

}  // namespace toolkit

#endif  // PLATFORM_TOOLKIT_DIALOG_UNITS_H
