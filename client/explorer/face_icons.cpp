#include "face_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>

namespace {

constexpr int kSize = 32;

// A stack of pages with a rising bar: teaching the filter.
void DrawTrain(QPainter& painter) {
  painter.setPen(QPen(QColor(40, 70, 120), 2));
  painter.setBrush(QColor(230, 238, 250));
  painter.drawRect(5, 9, 16, 19);
  // Drawn second so that it covers most of the first page and leaves only its left and bottom
  // edges in view.
  painter.drawRect(9, 5, 16, 19);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(60, 150, 80));
  painter.drawRect(12, 17, 3, 5);
  painter.drawRect(16, 13, 3, 9);
  painter.drawRect(20, 9, 3, 13);
}

// A magnifying glass: looking through the Inbox.
void DrawScan(QPainter& painter) {
  painter.setPen(QPen(QColor(40, 70, 120), 3));
  painter.setBrush(QColor(210, 230, 250));
  painter.drawEllipse(QPointF(13, 13), 8, 8);
  painter.setPen(QPen(QColor(120, 80, 40), 5, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(QPointF(19, 19), QPointF(27, 27));
}

// A cog: settings.
void DrawOptions(QPainter& painter) {
  const QPointF centre(16, 16);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(90, 90, 100));
  for (int tooth = 0; tooth < 8; ++tooth) {
    painter.save();
    painter.translate(centre);
    painter.rotate(45.0 * tooth);
    // A tooth reaches from 8 to 14 units off the centre; the disc of radius 10 drawn afterwards
    // covers its inner end.
    painter.drawRect(QRectF(-2.5, -14, 5, 6));
    painter.restore();
  }
  painter.drawEllipse(centre, 10, 10);
  painter.setBrush(QColor(240, 240, 240));
  painter.drawEllipse(centre, 4, 4);
}

void DrawBadge(QPainter& painter, int faceId) {
  // The unsigned product keeps the hue in 0..359 even for negative ids. As 47 and 360 share no
  // factor, neighbouring ids land far apart: 1 gives 47, 2 gives 94, 8 gives 376 % 360 = 16.
  const int hue = static_cast<int>((static_cast<unsigned>(faceId) * 47u) % 360u);
  painter.setPen(QPen(QColor::fromHsv(hue, 200, 120), 2));
  painter.setBrush(QColor::fromHsv(hue, 90, 240));
  painter.drawRoundedRect(4, 4, 24, 24, 5, 5);
}

void DrawFace(QPainter& painter, int faceId) {
  switch (faceId) {
    case 1758:
      DrawTrain(painter);
      break;
    case 1760:
      DrawScan(painter);
      break;
    case 1761:
      DrawOptions(painter);
      break;
    default:
      DrawBadge(painter, faceId);
      break;
  }
}

}  // namespace

QIcon FaceIcon(int faceId) {
  // Drawn at twice and three times the size too, for tool bars whose icons grow with a large
  // font: an icon is scaled down well, but never up.
  QIcon icon;
  for (const int scale : {1, 2, 3}) {
    QPixmap pixmap(kSize * scale, kSize * scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    DrawFace(painter, faceId);
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}
