/*
 * Wraps the application's style and enlarges chosen metrics and tree arrows by one factor taken
 * from the widget's font. Both overrides obtain that factor through FontOf and ScaleOf, so icons
 * and arrows grow together, and whatever they don't handle goes to the wrapped style unchanged.
 * ApplyDesktopLook sets the font and installs the style; the factor is worked out at each call, so
 * later font changes count too.
 */
#include "font_scaled_style.h"

#include <QApplication>
#include <QFontInfo>
#include <QPainter>
#include <QPolygonF>
#include <QStyleOption>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace toolkit::qt {

namespace {

constexpr double kUsualPoints = 10.0;

QFont FontOf(const QWidget* widget) {
  return widget != nullptr ? widget->font() : QApplication::font();
}

}  // namespace

FontScaledStyle::FontScaledStyle() : QProxyStyle() {}

double FontScaledStyle::ScaleOf(const QFont& font) {
  // A font sized in pixels reports -1 points, so QFontInfo supplies the size actually resolved.
  const double points = font.pointSizeF() > 0 ? font.pointSizeF() : QFontInfo(font).pointSizeF();
  // 14 points give 1.4; 8 points would give 0.8 but are held at 1, so nothing shrinks.
  return std::max(1.0, points / kUsualPoints);
}

int FontScaledStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                                 const QWidget* widget) const {
  const int base = QProxyStyle::pixelMetric(metric, option, widget);
  switch (metric) {
    case PM_SmallIconSize:
    case PM_ToolBarIconSize:
    case PM_ButtonIconSize:
    case PM_ListViewIconSize:
    case PM_TabBarIconSize:
    case PM_MessageBoxIconSize:
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight:
    case PM_TreeViewIndentation:
      // A base of 16 at 14 points gives 22.4, rounded to 22.
      return static_cast<int>(std::lround(base * ScaleOf(FontOf(widget))));
    default:
      return base;
  }
}

void FontScaledStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                    QPainter* painter, const QWidget* widget) const {
  const double scale = ScaleOf(FontOf(widget));
  if (element != PE_IndicatorBranch || scale <= 1.0 || (option->state & State_Children) == 0) {
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    return;
  }
  // The expand arrow, as large in proportion to the text as the usual one is at 10 points:
  // pointing right when closed, down when open.
  const double size = std::min({9.0 * scale, static_cast<double>(option->rect.width()),
                                static_cast<double>(option->rect.height())});
  // QRectF keeps the half pixel that QRect's integer centre would drop.
  const QPointF centre = QRectF(option->rect).center();
  const double half = size / 2;
  QPolygonF arrow;
  if ((option->state & State_Open) != 0) {
    // With half = 6 the triangle is 12 wide and 7 high, from 3 above the centre to 4 below.
    arrow << QPointF(centre.x() - half, centre.y() - half / 2)
          << QPointF(centre.x() + half, centre.y() - half / 2)
          << QPointF(centre.x(), centre.y() + half / 2 + 1);
  } else {
    arrow << QPointF(centre.x() - half / 2, centre.y() - half)
          << QPointF(centre.x() - half / 2, centre.y() + half)
          << QPointF(centre.x() + half / 2 + 1, centre.y());
  }
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setPen(Qt::NoPen);
  painter->setBrush(option->palette.color(
      (option->state & State_Selected) != 0 ? QPalette::HighlightedText : QPalette::WindowText));
  painter->drawPolygon(arrow);
  painter->restore();
}

void ApplyDesktopLook() {
  if (const char* size = std::getenv("CORVANE_FONT_SIZE")) {
    bool valid = false;
    const double points = QString::fromUtf8(size).toDouble(&valid);
    // A nan fails both comparisons, so it leaves the font alone as unparsable text does.
    if (valid && points >= 4 && points <= 72) {
      QFont font = QApplication::font();
      font.setPointSizeF(points);
      QApplication::setFont(font);
    }
  }
  // The check keeps a repeated call from replacing the style; QApplication owns the new one.
  if (dynamic_cast<FontScaledStyle*>(QApplication::style()) == nullptr) {
    QApplication::setStyle(new FontScaledStyle);
  }
}

}  // namespace toolkit::qt
