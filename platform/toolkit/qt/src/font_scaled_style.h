// FontScaledStyle: the application's style with its icons, indicators and tree arrows grown
// with the font, so that a large font (CORVANE_FONT_SIZE=14, a desktop's large-text setting)
// does not leave 16-pixel icons and tiny expand arrows beside its text. At the usual sizes (10
// points and less) it draws exactly as the style it wraps.
#ifndef PLATFORM_TOOLKIT_QT_FONT_SCALED_STYLE_H
#define PLATFORM_TOOLKIT_QT_FONT_SCALED_STYLE_H

#include <QProxyStyle>

namespace toolkit::qt {

class FontScaledStyle final : public QProxyStyle {
 public:
  FontScaledStyle();

  // How much larger than a 10-point font `font` is; 1 at most sizes a desktop starts with.
  static double ScaleOf(const QFont& font);

  int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr) const override;
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
};

// Puts FontScaledStyle on the application (once) and, when CORVANE_FONT_SIZE gives a size in
// points from 4 to 72, sets the application's font to it.
void ApplyDesktopLook();

}  // namespace toolkit::qt

#endif  // PLATFORM_TOOLKIT_QT_FONT_SCALED_STYLE_H
