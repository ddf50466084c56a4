/*
 * Paints the program's logo into a transparent pixmap of any size. rongfanLogo scales a painter so
 * that drawing code written for a fixed 200 x 87 grid fills the requested size. It then paints
 * four layers in order, each covering the one before: a cream panel, the tree, a rising curve with
 * an arrow and a marked bottom, and the two-line name. The helpers share only the painter and the
 * colour constants, and each sets its own pen and brush before drawing.
 */
#include "webviews/logo.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace rongfan::webviews {

namespace {

// Drawn on a 200 x 87 grid, the size the about box shows, and scaled.
constexpr qreal kGridWidth = 200;
constexpr qreal kGridHeight = 87;

const QColor kDeepRed(0x9E, 0x0B, 0x0F);
const QColor kRed(0xC8, 0x10, 0x1A);
const QColor kGold(0xF2, 0xB7, 0x05);
const QColor kDarkGold(0x9A, 0x6B, 0x00);

void drawPanel(QPainter& p) {
  QLinearGradient cream(0, 0, 0, kGridHeight);
  cream.setColorAt(0, QColor(0xFF, 0xF8, 0xE6));
  cream.setColorAt(1, QColor(0xF7, 0xD9, 0x8F));
  p.setPen(QPen(kDarkGold, 1.5));
  p.setBrush(cream);
  // Inset by 1 so the 1.5-wide border stays inside the pixmap instead of being clipped at the
  // edges.
  p.drawRoundedRect(QRectF(1, 1, kGridWidth - 2, kGridHeight - 2), 10, 10);
}

void drawTree(QPainter& p) {
  // Aerial roots first, so the trunk and crown cover their tops.
  p.setPen(QPen(QColor(0x7A, 0x22, 0x10, 170), 1.2, Qt::SolidLine, Qt::RoundCap));
  for (const qreal x : {20.0, 25.0, 62.0, 67.0, 71.0}) {
    // Roots left of the trunk's middle (x 44, between its 40 and 48 sides) lean 1.5 left, the rest
    // lean right; x 20 ends at 18.5, x 62 at 63.5.
    p.drawLine(QPointF(x, 36), QPointF(x + (x < 44 ? -1.5 : 1.5), 79));
  }

  QPainterPath trunk;
  trunk.moveTo(31, 80);
  // The trunk is 8 wide at the crown (x 40 to 48, y 46) and flares out to x 31 and 57 at the
  // ground (y 80).
  trunk.cubicTo(38, 74, 40, 60, 40, 46);
  trunk.lineTo(48, 46);
  trunk.cubicTo(48, 60, 50, 74, 57, 80);
  trunk.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x6E, 0x1A, 0x0E));
  p.drawPath(trunk);

  p.setPen(QPen(QColor(0x6E, 0x1A, 0x0E), 3.2, Qt::SolidLine, Qt::RoundCap));
  // Two thick round-capped branches run from the trunk top up into the crown's left and right
  // lobes.
  p.drawLine(QPointF(42, 50), QPointF(23, 36));
  p.drawLine(QPointF(46, 50), QPointF(66, 34));

  // One outline around the whole crown: the circles are united first.
  QPainterPath crown;
  const struct {
    qreal x, y, r;
  } leaves[] = {{21, 33, 13}, {34, 21, 15}, {51, 17, 16}, {67, 28, 14}, {44, 32, 13}};
  for (const auto& leaf : leaves) {
    QPainterPath circle;
    circle.addEllipse(QPointF(leaf.x, leaf.y), leaf.r, leaf.r);
    // Uniting before stroking keeps the inner edges of the overlapping circles from being
    // outlined.
    crown = crown.united(circle);
  }
  QRadialGradient sun(QPointF(40, 12), 48);
  sun.setColorAt(0, QColor(0xFF, 0xE0, 0x6A));
  sun.setColorAt(0.6, kGold);
  sun.setColorAt(1, QColor(0xD9, 0x8A, 0x00));
  p.setPen(QPen(kDeepRed, 1.4));
  p.setBrush(sun);
  p.drawPath(crown);

  // Leaf clusters inside the crown, for depth.
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(0xB8, 0x5A, 0x00, 160), 1.1, Qt::SolidLine, Qt::RoundCap));
  // Qt angles are in sixteenths of a degree, counter-clockwise from 3 o'clock. Starting at 200°
  // and sweeping 140° to 340° draws the lower, bowl-shaped part of each small ellipse.
  p.drawArc(QRectF(14, 28, 16, 12), 200 * 16, 140 * 16);
  p.drawArc(QRectF(27, 16, 18, 12), 200 * 16, 140 * 16);
  p.drawArc(QRectF(44, 12, 18, 12), 200 * 16, 140 * 16);
  p.drawArc(QRectF(58, 24, 16, 12), 200 * 16, 140 * 16);
  p.drawArc(QRectF(37, 30, 14, 10), 200 * 16, 140 * 16);
}

void drawRisingCurve(QPainter& p) {
  // A market bottom, then the climb.
  QPainterPath curve;
  curve.moveTo(6, 64);
  curve.cubicTo(12, 76, 20, 80, 28, 74);
  curve.cubicTo(36, 68, 40, 72, 48, 62);
  curve.cubicTo(58, 50, 62, 54, 70, 40);
  curve.cubicTo(76, 30, 80, 22, 86, 12);

  p.setBrush(Qt::NoBrush);
  // Stroked twice, a wide pale pen and then a narrower red one, so the red line gets a light rim
  // against the tree behind it.
  p.setPen(QPen(QColor(0xFF, 0xFB, 0xF0, 220), 5.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(curve);
  p.setPen(QPen(kRed, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(curve);

  QPainterPath head;
  // A filled triangle just past the curve's end at (86, 12) forms the arrowhead pointing up and
  // right.
  head.moveTo(89, 6);
  head.lineTo(90, 18);
  head.lineTo(79, 12);
  head.closeSubpath();
  p.setPen(QPen(kRed, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(kRed);
  p.drawPath(head);

  // The bottom the program looks for, marked as on the charts.
  p.setPen(Qt::NoPen);
  p.setBrush(kGold);
  // Centred at (21, 78), beside the curve's lowest stretch near y 76 to 80.
  p.drawEllipse(QPointF(21, 78), 3, 3);
}

void drawName(QPainter& p) {
  QFont name;
  name.setFamilies({QStringLiteral("Noto Serif CJK SC"), QStringLiteral("SimSun"),
                    QStringLiteral("Noto Sans CJK SC")});
  name.setPixelSize(34);
  name.setWeight(QFont::Black);
  p.setFont(name);
  const QRectF nameBox(94, 6, 102, 48);
  p.setPen(QColor(0xFF, 0xFF, 0xFF, 200));
  // Drawn first one unit down and to the right in translucent white, so the red name drawn over it
  // gains a light edge.
  p.drawText(nameBox.translated(1, 1), Qt::AlignCenter, QStringLiteral("榕帆"));
  p.setPen(kDeepRed);
  p.drawText(nameBox, Qt::AlignCenter, QStringLiteral("榕帆"));

  p.setPen(QPen(kDarkGold, 1.2));
  p.drawLine(QPointF(104, 56), QPointF(186, 56));

  QFont latin;
  latin.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans")});
  latin.setPixelSize(11);
  latin.setBold(true);
  latin.setLetterSpacing(QFont::AbsoluteSpacing, 2.4);
  p.setFont(latin);
  p.setPen(kDarkGold);
  p.drawText(QRectF(94, 58, 102, 22), Qt::AlignCenter, QStringLiteral("RONGFAN"));
}

}  // namespace

QPixmap rongfanLogo(QSize size) {
  QPixmap pixmap(size);
  pixmap.fill(Qt::transparent);
  // An empty size returns the filled, transparent pixmap without creating a painter on it.
  if (size.isEmpty()) return pixmap;

  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  // Scales grid units to pixels in each direction separately: 200 x 87 gives 1 and 1, 400 x 174
  // gives 2 and 2, and 100 x 87 squeezes the width to 0.5.
  p.scale(size.width() / kGridWidth, size.height() / kGridHeight);
  drawPanel(p);
  drawTree(p);
  drawRisingCurve(p);
  drawName(p);
  return pixmap;
}

}  // namespace rongfan::webviews
