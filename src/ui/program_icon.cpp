#include "ui/program_icon.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRadialGradient>

namespace rongfan::ui {

namespace {

QImage badge(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);

  const qreal rim = size / 16.0;
  const QRectF disc = QRectF(0, 0, size, size).adjusted(rim / 2, rim / 2, -rim / 2, -rim / 2);
  QRadialGradient gold(disc.center() - QPointF(size / 6.0, size / 6.0), size * 0.75);
  gold.setColorAt(0.0, QColor(255, 236, 139));
  gold.setColorAt(0.6, QColor(240, 190, 40));
  gold.setColorAt(1.0, QColor(200, 140, 10));
  painter.setBrush(gold);
  painter.setPen(QPen(QColor(150, 90, 0), rim));
  painter.drawEllipse(disc);

  QFont font;
  font.setFamilies({"Noto Sans CJK SC", "Source Han Sans SC", "WenQuanYi Zen Hei",
                    "Microsoft YaHei", "SimHei", "PingFang SC"});
  font.setBold(true);
  font.setPixelSize(qRound(size * 0.66));
  font.setHintingPreference(QFont::PreferNoHinting);
  painter.setFont(font);
  painter.setPen(QColor(192, 0, 0));
  painter.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, QStringLiteral("榕"));
  return image;
}

}  // namespace

QIcon programIcon() {
  // Never destroyed: a pixmap must not outlive the application object.
  static const QIcon* icon = [] {
    auto* made = new QIcon;
    for (const int size : {16, 32, 48, 64}) made->addPixmap(QPixmap::fromImage(badge(size)));
    return made;
  }();
  return *icon;
}

}  // namespace rongfan::ui
