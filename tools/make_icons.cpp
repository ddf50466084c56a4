// Draws the program icon, a red "榕" on a gold round badge, as one SVG and as
// PNGs at the sizes the desktop asks for, all from one drawing: the glyph is
// taken out of the font as an outline once, so the SVG needs no font and the
// PNGs are the same shapes scaled. The build runs it; its output is installed
// into the hicolor icon theme and compiled into the program as its fallback.
//   rongfan-make-icons --name NAME --sizes N,N,... --out DIR
// writes DIR/scalable/apps/NAME.svg and DIR/NxN/apps/NAME.png for each N.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRawFont>
#include <cstdio>
#include <vector>

namespace {

// Everything is drawn on a canvas of this many units and scaled from there.
constexpr double kCanvas = 256;
const QString kGlyph = QStringLiteral("榕");

struct Stop {
  double offset;
  QColor color;
};

struct Badge {
  QPointF centre{kCanvas / 2, kCanvas / 2};
  double rim = kCanvas / 16;                                  // width of the dark rim
  double radius = kCanvas / 2 - rim / 2;                      // to the middle of the rim
  QPointF light{centre - QPointF(kCanvas / 6, kCanvas / 6)};  // the gradient's centre
  double lightRadius = kCanvas * 0.75;
  std::vector<Stop> gold{
      {0.0, QColor(255, 236, 139)}, {0.6, QColor(240, 190, 40)}, {1.0, QColor(200, 140, 10)}};
  QColor rimColour{150, 90, 0};
  QColor inkColour{192, 0, 0};
  QPainterPath glyph;
};

// The glyph's outline, centred as a one-line text of two thirds of the icon's
// height would be. Empty when no installed font has the character.
QPainterPath glyphOutline() {
  QFont font;
  font.setFamilies({"Noto Sans CJK SC", "Source Han Sans SC", "WenQuanYi Zen Hei",
                    "Microsoft YaHei", "SimHei", "PingFang SC"});
  font.setBold(true);
  font.setPixelSize(qRound(kCanvas * 0.66));
  font.setHintingPreference(QFont::PreferNoHinting);
  if (!QRawFont::fromFont(font).supportsCharacter(kGlyph.at(0))) return {};
  const QFontMetricsF metrics(font);
  const double x = (kCanvas - metrics.horizontalAdvance(kGlyph)) / 2;
  const double baseline = (kCanvas - metrics.height()) / 2 + metrics.ascent();
  QPainterPath path;
  path.addText(x, baseline, font, kGlyph);
  // Font outlines are drawn with the non-zero rule, as the font engine does.
  path.setFillRule(Qt::WindingFill);
  return path;
}

QImage drawPng(const Badge& badge, int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(size / kCanvas, size / kCanvas);
  QRadialGradient gold(badge.light, badge.lightRadius);
  for (const Stop& stop : badge.gold) gold.setColorAt(stop.offset, stop.color);
  painter.setBrush(gold);
  painter.setPen(QPen(badge.rimColour, badge.rim));
  painter.drawEllipse(badge.centre, badge.radius, badge.radius);
  painter.setPen(Qt::NoPen);
  painter.setBrush(badge.inkColour);
  painter.drawPath(badge.glyph);
  return image;
}

QString number(double value) {
  QString text = QString::number(value, 'f', 2);
  while (text.endsWith('0')) text.chop(1);
  if (text.endsWith('.')) text.chop(1);
  return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

QString point(const QPointF& p) { return number(p.x()) + ' ' + number(p.y()); }

QString pathData(const QPainterPath& path) {
  QString d;
  for (int i = 0; i < path.elementCount(); ++i) {
    const QPainterPath::Element e = path.elementAt(i);
    if (e.isMoveTo()) {
      if (i > 0) d += "Z";
      d += "M" + point(e);
    } else if (e.isLineTo()) {
      d += "L" + point(e);
    } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
      d += "C" + point(e) + ' ' + point(path.elementAt(i + 1)) + ' ' + point(path.elementAt(i + 2));
      i += 2;
    }
  }
  if (!d.isEmpty()) d += "Z";
  return d;
}

QByteArray drawSvg(const Badge& badge) {
  const QString size = number(kCanvas);
  QString svg;
  svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + size + "\" height=\"" + size +
         "\" viewBox=\"0 0 " + size + ' ' + size + "\">\n";
  svg += "  <title>榕帆大盘底部预测软件</title>\n";
  svg += "  <defs>\n";
  svg += "    <radialGradient id=\"gold\" gradientUnits=\"userSpaceOnUse\" cx=\"" +
         number(badge.light.x()) + "\" cy=\"" + number(badge.light.y()) + "\" r=\"" +
         number(badge.lightRadius) + "\">\n";
  for (const Stop& stop : badge.gold) {
    svg += "      <stop offset=\"" + number(stop.offset) + "\" stop-color=\"" + stop.color.name() +
           "\"/>\n";
  }
  svg += "    </radialGradient>\n";
  svg += "  </defs>\n";
  svg += "  <circle cx=\"" + number(badge.centre.x()) + "\" cy=\"" + number(badge.centre.y()) +
         "\" r=\"" + number(badge.radius) + "\" fill=\"url(#gold)\" stroke=\"" +
         badge.rimColour.name() + "\" stroke-width=\"" + number(badge.rim) + "\"/>\n";
  svg += "  <path fill=\"" + badge.inkColour.name() + "\" fill-rule=\"" +
         (badge.glyph.fillRule() == Qt::WindingFill ? "nonzero" : "evenodd") + "\" d=\"" +
         pathData(badge.glyph) + "\"/>\n";
  svg += "</svg>\n";
  return svg.toUtf8();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
         file.write(bytes) == bytes.size() && file.flush();
}

QString optionValue(const QStringList& args, const QString& name) {
  const qsizetype at = args.indexOf(name);
  return at >= 0 && at + 1 < args.size() ? args[at + 1] : QString();
}

// "16,32,48": whole numbers from 1 to 1024; nothing on anything else.
std::vector<int> parseSizes(const QString& text) {
  std::vector<int> sizes;
  for (const QString& part : text.split(',')) {
    bool ok = false;
    const int size = part.toInt(&ok);
    if (!ok || size < 1 || size > 1024) return {};
    sizes.push_back(size);
  }
  return sizes;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QStringList args = QGuiApplication::arguments();
  const QString name = optionValue(args, "--name");
  const QString out = optionValue(args, "--out");
  const std::vector<int> sizes = parseSizes(optionValue(args, "--sizes"));
  if (name.isEmpty() || out.isEmpty() || sizes.empty()) {
    std::fprintf(stderr, "usage: rongfan-make-icons --name NAME --sizes N,N,... --out DIR\n");
    return 2;
  }

  Badge badge;
  badge.glyph = glyphOutline();
  if (badge.glyph.isEmpty()) {
    std::fprintf(stderr, "rongfan-make-icons: no installed font has %s (fonts-noto-cjk)\n",
                 qPrintable(kGlyph));
    return 1;
  }

  const QString svgPath = out + "/scalable/apps/" + name + ".svg";
  if (!writeFile(svgPath, drawSvg(badge))) {
    std::fprintf(stderr, "rongfan-make-icons: cannot write %s\n", qPrintable(svgPath));
    return 1;
  }
  for (const int size : sizes) {
    const QString pngPath = QStringLiteral("%1/%2x%2/apps/%3.png").arg(out).arg(size).arg(name);
    QDir().mkpath(QFileInfo(pngPath).path());
    if (!drawPng(badge, size).save(pngPath, "PNG")) {
      std::fprintf(stderr, "rongfan-make-icons: cannot write %s\n", qPrintable(pngPath));
      return 1;
    }
  }
  return 0;
}
