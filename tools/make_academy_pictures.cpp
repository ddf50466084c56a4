// Draws the stock academy's built-in pictures local1.png ... local8.png
// (701 x 467 pixels, 24-bit colour) and their twice-as-dense twins
// local1@2x.png ... local8@2x.png from the daily index history, with the main
// window's own chart layout and painting. Each picture uses only the top rows
// its page shows (the page's tupian_h), shows what its page's title speaks
// of, and names only dates of the past, never a "newest" value that would go
// stale. No text covers another text or a mark: notes find a free place near
// where they are wanted, and a picture where something still overlaps is
// not written. Run it from the repository's root after changing the history
// or a drawing, and commit the pictures:
//   build/rongfan-make-academy-pictures [--from data/sse_composite_daily.csv]
//                                       [--out resources/academy]
//   build/rongfan-make-academy-pictures --check     draws, checks, writes nothing
#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "academy/wenda.h"
#include "core/data_dir.h"
#include "core/dates.h"
#include "core/history.h"
#include "core/indicator_file.h"
#include "core/ini_store.h"
#include "core/numbers.h"
#include "trend/chart_layout.h"
#include "trend/chart_widget.h"

namespace {

using rongfan::core::Date;
using rongfan::trend::ChartPoint;
using rongfan::trend::PeriodChart;
using Kind = rongfan::trend::ChartWidget::Kind;
namespace core = rongfan::core;
namespace trend = rongfan::trend;

constexpr int kWidth = rongfan::academy::kBuiltinPictureWidth;
constexpr int kHeight = rongfan::academy::kBuiltinPictureHeight;
constexpr int kTitleHeight = 30;
constexpr int kMargin = 6;
constexpr int kTwips = 15;

// Where the dots go inside a fitted frame, in twips.
constexpr int kLeftRoom = 250;
constexpr int kRightRoom = 600;  // the level values and a ring around the newest dot
constexpr int kCloseTop = 300;
constexpr int kCloseBottomRoom = 150;
constexpr int kIndicatorTop = 240;
constexpr int kIndicatorBottomRoom = 90;
constexpr int kOffFrame = -100000;

const QColor kTitleBack(0xB0, 0x10, 0x10);
const QColor kInk(0x90, 0x00, 0x00);
const QColor kRing(0xE0, 0x00, 0x00);
const QColor kNoteBack(0xFF, 0xFF, 0xF4, 0xEE);
const QColor kGreen(0x00, 0x80, 0x00);

// What is placed on the picture being drawn, so that nothing new covers it:
// the title, texts, the marks' captions, the rings around dots.
class Board {
 public:
  void reset(const QRectF& bounds) {
    bounds_ = bounds;
    claims_.clear();
    data_.clear();
  }
  void claim(const QRectF& rect, const QString& what) { claims_.push_back({rect, what}); }
  // Data that new texts keep clear of, without counting as a text itself:
  // a ring may go round it.
  void avoid(const QRectF& rect) { data_.push_back(rect); }
  bool isFree(const QRectF& rect) const {
    if (!bounds_.contains(rect)) return false;
    for (const Claim& c : claims_) {
      if (c.rect.intersects(rect)) return false;
    }
    return true;
  }
  bool isClear(const QRectF& rect) const {
    if (!isFree(rect)) return false;
    for (const QRectF& d : data_) {
      if (d.intersects(rect)) return false;
    }
    return true;
  }
  // The place for `box` nearest to it, up to `reach` pixels away, clear of
  // texts, marks and data.
  std::optional<QRectF> nearestFree(const QRectF& box, double reach = 200) const {
    if (isClear(box)) return box;
    for (double d = 4; d <= reach; d += 4) {
      for (int k = 0; k < 24; ++k) {
        const double a = k * 3.14159265358979 / 12;
        const QRectF moved = box.translated(d * std::cos(a), d * std::sin(a));
        if (isClear(moved)) return moved;
      }
    }
    return std::nullopt;
  }
  // Every two claims that intersect.
  QStringList overlaps() const {
    QStringList out;
    for (std::size_t i = 0; i < claims_.size(); ++i) {
      for (std::size_t j = i + 1; j < claims_.size(); ++j) {
        if (claims_[i].rect.intersects(claims_[j].rect)) {
          const QRectF both = claims_[i].rect.intersected(claims_[j].rect);
          out << QStringLiteral("%1 / %2 at (%3, %4)")
                     .arg(claims_[i].what, claims_[j].what)
                     .arg(both.x(), 0, 'f', 1)
                     .arg(both.y(), 0, 'f', 1);
        }
      }
    }
    return out;
  }

 private:
  struct Claim {
    QRectF rect;
    QString what;
  };
  QRectF bounds_;
  std::vector<Claim> claims_;
  std::vector<QRectF> data_;
};

Board board;

QFont sans(int pixels, bool bold = false) {
  QFont font;
  font.setFamilies(
      {QStringLiteral("黑体"), QStringLiteral("SimHei"), QStringLiteral("Noto Sans CJK SC")});
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

QString text(const std::string& utf8) { return QString::fromStdString(utf8); }

// ---------------------------------------------------------------- history

Date dateOf(const ChartPoint& p) {
  const auto d = core::parseDate(p.date);
  if (!d) throw std::runtime_error("point without a date: " + p.date);
  return *d;
}

// The serial of the period that holds `day`: the first record dated on or
// after it (a period is dated by its last trading day).
long serialOn(core::LocalStore& store, const char* section, const char* prefix, Date day) {
  const auto range = core::ReadSerialRange(store, section, std::string(prefix) + "n");
  if (!range) throw std::runtime_error(std::string("no range in section ") + section);
  const long last = core::parseSerial(range->last).value_or(0);
  for (long i = core::parseSerial(range->first).value_or(1); i <= last; ++i) {
    const auto date = core::RecordDate(store.GetIniValue(section, core::RecordKey(prefix, i)), 1);
    if (date && *date >= day) return i;
  }
  return last;
}

trend::ChartLayout layoutOn(core::LocalStore& store, Date month, Date week) {
  trend::ChartLayout layout = trend::computeChartLayout(store, serialOn(store, "yue", "y", month),
                                                        serialOn(store, "zhou", "z", week));
  if (layout.status != trend::LayoutStatus::Ok) {
    throw std::runtime_error("no chart (" + std::to_string(static_cast<int>(layout.status)) +
                             ") for " + core::formatDate(month) + " / " + core::formatDate(week));
  }
  return layout;
}

// The first point on or after `day`.
int kOn(const PeriodChart& chart, Date day) {
  for (const ChartPoint& p : chart.points) {
    if (dateOf(p) >= day) return p.k;
  }
  return static_cast<int>(chart.points.size()) - 1;
}

// The point with the lowest (or highest) close between two days.
int extremeBetween(const PeriodChart& chart, Date from, Date to, bool highest) {
  int best = -1;
  for (const ChartPoint& p : chart.points) {
    const Date d = dateOf(p);
    if (d < from || d > to) continue;
    if (best < 0 ||
        (highest ? p.close > chart.points[best].close : p.close < chart.points[best].close)) {
      best = p.k;
    }
  }
  if (best < 0)
    throw std::runtime_error("no point between " + core::formatDate(from) + " and " +
                             core::formatDate(to));
  return best;
}

std::string closeText(const ChartPoint& p) {
  return core::formatDouble(core::roundHalfEven(p.close));
}

std::string indicatorText(const ChartPoint& p) {
  const auto value = core::parseDecimal(p.indicator);
  return value ? core::formatDouble(std::round(*value * 10) / 10) : std::string();
}

// ---------------------------------------------------------------- fitted charts

// A period's chart fitted into frames of another size: the points from
// `first` to `last` spread across the width, the closes scaled to the points
// shown, the indicator to the frame's height. Points outside are moved off
// the frame. The chart widget then paints it as it paints the main window.
struct FittedChart {
  std::shared_ptr<PeriodChart> chart;
  QRect closeFrame;
  QRect indicatorFrame;
  int first = 0;
  int last = 0;

  const ChartPoint& point(int k) const { return chart->points[static_cast<std::size_t>(k)]; }
  // Centres of the dots on the picture.
  QPointF closeDot(int k) const {
    return closeFrame.topLeft() + QPointF((point(k).left + 60) / double(kTwips),
                                          (point(k).closeTop + 52) / double(kTwips));
  }
  QPointF indicatorDot(int k) const {
    return indicatorFrame.topLeft() + QPointF((point(k).left + 60) / double(kTwips),
                                              (point(k).indicatorTop + 52) / double(kTwips));
  }
};

FittedChart fit(const PeriodChart& source, int first, int last, QRect closeFrame,
                QRect indicatorFrame) {
  FittedChart f{std::make_shared<PeriodChart>(source), closeFrame, indicatorFrame, first, last};
  PeriodChart& c = *f.chart;
  const int width = closeFrame.width() * kTwips;
  const int closeHeight = closeFrame.height() * kTwips;
  const int indicatorHeight = indicatorFrame.height() * kTwips;

  const double x0 = source.points[first].left;
  const double fx = double(width - kLeftRoom - kRightRoom) /
                    std::max(1, source.points[last].left - source.points[first].left);
  auto x = [&](double value) { return kLeftRoom + (value - x0) * fx; };
  double max = 0;
  double min = 1e12;
  for (int k = first; k <= last; ++k) {
    const double close = core::roundHalfEven(source.points[k].close);
    max = std::max(max, close);
    min = std::min(min, close);
  }
  const double closeSpan = closeHeight - kCloseTop - kCloseBottomRoom;
  auto closeY = [&](double close) {
    return max == min ? kCloseTop + closeSpan / 2
                      : kCloseTop + (max - close) / (max - min) * closeSpan;
  };
  const double indicatorScale = double(indicatorHeight - kIndicatorTop - kIndicatorBottomRoom) /
                                (trend::IndicatorFrameHeight - 100);
  auto indicatorY = [&](double y) { return kIndicatorTop + (y - 100) * indicatorScale; };

  for (ChartPoint& p : c.points) {
    if (p.k < first || p.k > last) {
      p.left = kOffFrame;
      continue;
    }
    p.left = static_cast<int>(std::lround(x(p.left + 50))) - 50;
    p.closeTop = static_cast<int>(std::lround(closeY(core::roundHalfEven(p.close)))) - 50;
    p.indicatorTop = static_cast<int>(std::lround(indicatorY(p.indicatorTop + 50))) - 50;
  }
  auto refit = [&](std::vector<trend::ChartSegment>& segments, bool close) {
    for (std::size_t k = 1; k < segments.size(); ++k) {
      const ChartPoint& a = c.points[k - 1];
      const ChartPoint& b = c.points[k];
      trend::ChartSegment& s = segments[k];
      s.shown = s.shown && a.left != kOffFrame && b.left != kOffFrame;
      s.x1 = a.left + 50;
      s.x2 = b.left + 50;
      s.y1 = (close ? a.closeTop : a.indicatorTop) + 50;
      s.y2 = (close ? b.closeTop : b.indicatorTop) + 50;
    }
  };
  refit(c.closeSegments, true);
  refit(c.indicatorSegments, false);
  std::vector<trend::TwipsBox> captions;
  for (trend::ChartMark& m : c.marks) {
    const ChartPoint& before = source.points[m.k];
    const ChartPoint& after = c.points[m.k];
    m.shown = m.shown && after.left != kOffFrame;
    m.left += after.left - before.left;
    m.top += after.closeTop - before.closeTop;
    // A little higher than in the window, to leave room for a ring around
    // the dot.
    if (m.kind == trend::MarkKind::Buy) m.top -= 150;
    // Squeezed together, two captions would cover each other: the first one
    // stays, the dot of the other keeps its colour.
    if (!m.shown || m.caption.empty()) continue;
    const trend::TwipsBox box = trend::markBox(m);
    for (const trend::TwipsBox& earlier : captions) {
      if (box.intersects(earlier)) m.shown = false;
    }
    if (m.shown) captions.push_back(box);
  }
  for (trend::ChartLine& line : c.gridlines) {
    const double y = closeY(line.value);
    line.visible = line.visible && y > kCloseTop - 100 && y < closeHeight - 100;
    line.y = y;
    line.x1 = 100;
    line.x2 = width - 100;
  }
  for (trend::ChartLine& line : c.levelLines) {
    if (line.y) line.y = indicatorY(*line.y);
    line.x1 = 100;
    line.x2 = width - kRightRoom + 100;
  }
  return f;
}

// ---------------------------------------------------------------- drawing

void drawFrame(QPainter& painter, QRect rect, Kind kind, const QString& caption,
               const std::shared_ptr<const PeriodChart>& chart) {
  rongfan::trend::ChartWidget frame(kind, caption);
  frame.resize(rect.size());
  frame.setLabelClearance(12);  // room for the rings around dots
  frame.setChart(chart);
  frame.setCursorX(kOffFrame);  // the hover cursor has no place in a picture
  frame.render(&painter, rect.topLeft(), QRegion(), QWidget::DrawChildren);
  board.claim(QRectF(frame.captionRect().translated(rect.topLeft())),
              QStringLiteral("caption ") + caption);
  for (int k = 0; k < static_cast<int>(chart->points.size()); ++k) {
    const QRect dot = frame.dotRect(k);
    if (!dot.isEmpty())
      board.avoid(QRectF(dot.translated(rect.topLeft())).intersected(QRectF(rect)));
  }
  for (std::size_t i = 0; i < frame.axisLabels().size(); ++i) {
    const QRect r = frame.axisLabelRect(i);
    if (!r.isEmpty()) {
      board.claim(r.translated(rect.topLeft()),
                  QString::fromStdString("axis label " + frame.axisLabels()[i].text));
    }
  }
  if (kind == Kind::Close) {
    for (std::size_t i = 0; i < chart->marks.size(); ++i) {
      const QRect ink = frame.markInkRect(i);
      if (chart->marks[i].shown && !ink.isEmpty()) {
        board.claim(QRectF(ink.translated(rect.topLeft())).intersected(QRectF(rect)),
                    QString::fromStdString("mark " + chart->marks[i].caption));
      }
    }
  }
}

// The level values right of their lines' ends, as the main window shows them
// beside its indicator frames.
void levelValues(QPainter& painter, const FittedChart& f) {
  painter.save();
  painter.setFont(sans(11));
  const QFontMetricsF metrics(painter.font());
  for (const trend::ChartLine& line : f.chart->levelLines) {
    if (!line.y || !line.visible) continue;
    const QString value = QString::number(line.value);
    // The digits end at the frame's right edge, centred on the line's
    // height: as far as they can be from a ring around the newest dot.
    const double right = f.indicatorFrame.left() + f.indicatorFrame.width() - 4;
    const QPointF baseline(right - metrics.horizontalAdvance(value),
                           f.indicatorFrame.top() + *line.y / kTwips + metrics.capHeight() / 2);
    painter.setPen(rongfan::trend::ChartWidget::colour(line.colour));
    painter.drawText(baseline, value);
    // A ring or a note drawn later must leave the digits readable.
    board.claim(metrics.tightBoundingRect(value).translated(baseline),
                QStringLiteral("level value ") + value);
  }
  painter.restore();
}

// Close chart above its indicator chart, the close frame taking `share` of
// the height.
FittedChart drawPair(QPainter& painter, const PeriodChart& chart, int first, int last, QRect area,
                     bool monthly, double share = 0.62) {
  const int closeHeight = static_cast<int>(area.height() * share);
  const QRect closeFrame(area.left(), area.top(), area.width(), closeHeight);
  const QRect indicatorFrame(area.left(), area.top() + closeHeight + 4, area.width(),
                             area.height() - closeHeight - 4);
  FittedChart f = fit(chart, first, last, closeFrame, indicatorFrame);
  drawFrame(painter, closeFrame, Kind::Close,
            monthly ? QStringLiteral("大盘月线") : QStringLiteral("大盘周线"), f.chart);
  drawFrame(painter, indicatorFrame, Kind::Indicator,
            monthly ? QStringLiteral("月线指标（榕帆）") : QStringLiteral("周线指标（榕帆）"),
            f.chart);
  levelValues(painter, f);
  return f;
}

void title(QPainter& painter, const QString& caption) {
  board.claim(QRectF(0, 0, kWidth, kTitleHeight), QStringLiteral("title"));
  painter.fillRect(QRect(0, 0, kWidth, kTitleHeight), kTitleBack);
  painter.setPen(Qt::white);
  painter.setFont(sans(17, true));
  painter.drawText(QRect(12, 0, kWidth - 24, kTitleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   caption);
}

// A ring around a dot. One of several rings that only show the dots a note
// speaks of is `optional`: it is left out where it would touch something.
void ring(QPainter& painter, QPointF centre, double radius = 9, const QColor& colour = kRing,
          bool optional = false) {
  const double r = radius + 1.1;
  const QRectF box(centre - QPointF(r, r), QSizeF(2 * r, 2 * r));
  if (optional && !board.isFree(box)) return;
  board.claim(box, QStringLiteral("ring"));
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(colour, 2.2));
  painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(centre, radius, radius);
  painter.restore();
}

// A line from `from` to `to` with an arrow head at `to`.
void arrow(QPainter& painter, QPointF from, QPointF to, const QColor& colour, double width = 2.2) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(from, to);
  const QPointF d = to - from;
  const double length = std::hypot(d.x(), d.y());
  if (length > 1) {
    const QPointF u = d / length;
    const QPointF n(-u.y(), u.x());
    const double head = 5 + width * 2;
    QPainterPath tip;
    tip.moveTo(to);
    tip.lineTo(to - u * head + n * head * 0.5);
    tip.lineTo(to - u * head - n * head * 0.5);
    tip.closeSubpath();
    painter.fillPath(tip, colour);
  }
  painter.restore();
}

// A note: wrapped text in a box at `topLeft`, `width` wide, with a line to
// each anchor. Returns the box.
QRectF note(QPainter& painter, QPointF topLeft, double width, const QString& body,
            const std::vector<QPointF>& anchors = {}, int pixels = 13) {
  const QFontMetricsF metrics(sans(pixels));
  const QRectF textRect =
      metrics.boundingRect(QRectF(0, 0, width - 12, 1000), Qt::TextWordWrap, body);
  QRectF box(topLeft, QSizeF(width, textRect.height() + 10));
  box.moveLeft(std::clamp(box.left(), 2.0, kWidth - 2 - box.width()));
  const auto free = board.nearestFree(box);
  if (!free) throw std::runtime_error("no free place for the note " + body.toStdString());
  box = *free;
  board.claim(box, QStringLiteral("note ") + body.left(12));
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setFont(sans(pixels));
  for (const QPointF& anchor : anchors) {
    const QPointF from(std::clamp(anchor.x(), box.left() + 6, box.right() - 6),
                       anchor.y() < box.top() ? box.top() : box.bottom());
    painter.setPen(QPen(kInk, 1.2));
    painter.drawLine(from, anchor);
  }
  painter.setPen(QPen(kInk, 1.2));
  painter.setBrush(kNoteBack);
  painter.drawRoundedRect(box, 4, 4);
  painter.setPen(QColor(0x20, 0x20, 0x20));
  painter.drawText(box.adjusted(6, 5, -6, -5), Qt::TextWordWrap, body);
  painter.restore();
  return box;
}

// A numbered tag: a red disc with a white number.
void tag(QPainter& painter, QPointF centre, int number) {
  board.claim(QRectF(centre - QPointF(9, 9), QSizeF(18, 18)), QStringLiteral("tag"));
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(kRing);
  painter.drawEllipse(centre, 9, 9);
  painter.setPen(Qt::white);
  painter.setFont(sans(12, true));
  painter.drawText(QRectF(centre.x() - 9, centre.y() - 9, 18, 18), Qt::AlignCenter,
                   QString::number(number));
  painter.restore();
}

QRect chartArea(int pictureHeight) {
  return QRect(kMargin, kTitleHeight + kMargin, kWidth - 2 * kMargin,
               pictureHeight - kTitleHeight - 2 * kMargin);
}

// ---------------------------------------------------------------- the pictures

struct Picture {
  int number;
  int height;  // the rows its page shows: the page's tupian_h, at most 467
  std::function<void(QPainter&, core::LocalStore&, int height)> draw;
};

// Page 1: the big direction. The monthly indicator is high at the market's
// bottoms and low at its tops.
void drawBigDirection(QPainter& painter, core::LocalStore& store, int height) {
  title(painter, QStringLiteral("看清大方向：月线指标标出大盘的底部区域与顶部区域"));
  const auto layout = layoutOn(store, Date{2009, 11, 1}, Date{2009, 8, 28});
  const PeriodChart& month = layout.month;
  const FittedChart f = drawPair(painter, month, 11, 130, chartArea(height), true);

  const int bottom1 = extremeBetween(month, {2005, 1, 1}, {2005, 12, 31}, false);
  const int top = extremeBetween(month, {2007, 1, 1}, {2007, 12, 31}, true);
  const int bottom2 = extremeBetween(month, {2008, 6, 1}, {2009, 3, 31}, false);
  for (int k : {bottom1, top, bottom2}) {
    ring(painter, f.closeDot(k), 9, kRing, true);  // not over a "牛↑" beside it
    ring(painter, f.indicatorDot(k));
  }
  auto says = [&](int k, const char* what) {
    const ChartPoint& p = f.point(k);
    return text(p.date + " 收盘" + closeText(p) + "\n月线指标" + indicatorText(p) + what);
  };
  note(painter, f.closeDot(bottom1) + QPointF(-195, -125), 178, says(bottom1, "：底部区域"),
       {f.closeDot(bottom1) + QPointF(0, -9)});
  note(painter, f.closeDot(top) + QPointF(-245, 6), 178, says(top, "：顶部区域"),
       {f.closeDot(top) + QPointF(-9, 0)});
  note(painter, f.closeDot(bottom2) + QPointF(-215, -105), 178, says(bottom2, "：底部区域"),
       {f.closeDot(bottom2) + QPointF(-7, -7)});
  note(painter, QPointF(f.closeFrame.left() + 14, f.closeFrame.top() + 16), 250,
       QStringLiteral("月线指标升到85以上：大盘在底部区域\n月线指标跌到10以下：大盘在顶部区域"));
}

// Page 2: the weekly buy dot, and the red dots without a monthly signal.
void drawWeeklyEntry(QPainter& painter, core::LocalStore& store, int height) {
  title(painter, QStringLiteral("进场信号在哪里：周线上的“黄点坚决买入”"));
  const auto layout = layoutOn(store, Date{2009, 11, 1}, Date{2009, 8, 28});
  const PeriodChart& week = layout.week;
  const int first = kOn(week, {2007, 11, 1});
  const FittedChart f = drawPair(painter, week, first, 130, chartArea(height), false);

  int buy = -1;
  for (const trend::ChartMark& m : week.marks) {
    if (m.kind == trend::MarkKind::Buy && m.shown) buy = m.k;
  }
  if (buy < 0) throw std::runtime_error("no weekly buy dot in the window");
  ring(painter, f.closeDot(buy), 10);
  ring(painter, f.indicatorDot(buy), 11);
  const ChartPoint& p = f.point(buy);
  note(painter, f.closeDot(buy) + QPointF(40, -150), 215,
       text(p.date + " 周线指标升到85，所在月份正有月线信号：黄点坚决买入"),
       {f.closeDot(buy) + QPointF(8, -8)});

  std::vector<QPointF> reds;
  for (int k = first; k < buy; ++k) {
    const ChartPoint& q = f.point(k);
    if (q.indexColour == trend::Red) {
      ring(painter, f.closeDot(k), 7, kGreen, true);
      reds.push_back(f.closeDot(k) + QPointF(0, 7));
    }
  }
  if (!reds.empty()) {
    note(painter, QPointF(f.closeFrame.left() + 14, f.closeFrame.bottom() - 40), 265,
         QStringLiteral("没有月线配合的周线红点：多半只是反弹"), reds);
  }
}

// Page 3: a falling market, in stages, with the weekly red dots that fail.
void drawFallingMarket(QPainter& painter, core::LocalStore& store, int height) {
  title(painter, QStringLiteral("下跌路线图：下跌能量分段展开、逐步释放"));
  const auto layout = layoutOn(store, Date{2009, 11, 1}, Date{2009, 8, 28});
  const PeriodChart& week = layout.week;
  const int first = kOn(week, {2007, 9, 1});
  const int last = kOn(week, {2008, 12, 1});
  // The buy dot at the end of the fall is the next page's subject: its
  // caption stays off, where the arrows run.
  PeriodChart quiet = week;
  for (trend::ChartMark& m : quiet.marks) m.shown = false;
  const FittedChart f = drawPair(painter, quiet, first, last, chartArea(height), false, 0.66);

  const int top = extremeBetween(week, {2007, 9, 1}, {2007, 12, 31}, true);
  const int low1 = extremeBetween(week, {2008, 3, 1}, {2008, 4, 30}, false);
  const int rebound = extremeBetween(week, {2008, 4, 20}, {2008, 5, 31}, true);
  const int low2 = extremeBetween(week, {2008, 6, 15}, {2008, 7, 31}, false);
  const int bottom = extremeBetween(week, {2008, 10, 1}, {2008, 11, 30}, false);
  std::vector<QPointF> reds;
  for (int k = first; k <= last; ++k) {
    const ChartPoint& q = f.point(k);
    if (q.indexColour == trend::Red && k < bottom) {
      ring(painter, f.closeDot(k), 7, kGreen, true);
      reds.push_back(f.closeDot(k) + QPointF(-5, 5));
    }
  }
  const QPointF lift(14, -14);
  struct Stage {
    int from, to;
    const char* words;
    QPointF at;
  };
  const Stage stages[] = {
      {top, low1, "顶部回落：以为只是回调", QPointF(16, -24)},
      {rebound, low2, "反弹无力，再创新低", QPointF(16, -28)},
      {low2, bottom, "加速下跌，能量集中释放", QPointF(-70, -44)},
  };
  int number = 1;
  for (const Stage& s : stages) {
    const QPointF a = f.closeDot(s.from) + lift;
    const QPointF b = f.closeDot(s.to) + lift;
    arrow(painter, a, b, QColor(0xE0, 0x40, 0x00, 0xC0), 3.2);
    // The numbered tag and its words, together, near the middle of the arrow.
    const QFont words = sans(13, true);
    const QString text = QString::fromUtf8(s.words);
    const double width = 21 + QFontMetricsF(words).horizontalAdvance(text);
    const QPointF wanted = (a + b) / 2 + s.at;
    const auto place = board.nearestFree(QRectF(wanted.x() - 9, wanted.y() - 9, width, 18));
    if (!place) throw std::runtime_error("no free place for the stage " + text.toStdString());
    const QPointF middle = place->topLeft() + QPointF(9, 9);
    tag(painter, middle, number++);
    const QRectF textRect(middle.x() + 12, middle.y() - 9, width - 21, 18);
    board.claim(textRect, QStringLiteral("stage ") + text);
    painter.save();
    painter.setFont(words);
    painter.setPen(kInk);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text);
    painter.restore();
  }
  if (!reds.empty()) {
    note(painter, QPointF(f.closeFrame.left() + 30, f.closeFrame.bottom() - 70), 210,
         QStringLiteral("下跌途中周线红点一次次出现，又一次次失效：能量还没有释放完"), reds);
  }
}

// ---------------------------------------------------------------- 60-minute bars

// The daily history the pictures are drawn from.
const std::vector<core::DailyBar>* dailyBars = nullptr;

double levelOf(core::Level level) { return static_cast<double>(level) / core::kLevelScale; }

struct HourBar {
  Date day;
  int index = 0;  // 0 to 3 in its day
  double open = 0, high = 0, low = 0, close = 0;
};

// Four 60-minute bars of a trading day, from its open, high, low and close
// alone: the day walks from its open to the extreme nearer to it, on to the
// other extreme and back to its close, and each bar takes a quarter of that
// walk. An illustration, not the day's real hours; the day's open, high, low
// and close are kept.
std::vector<HourBar> hourBarsOf(const core::DailyBar& d) {
  const double o = levelOf(d.open), h = levelOf(d.high), l = levelOf(d.low), c = levelOf(d.close);
  const bool lowFirst = o - l <= h - o;
  const std::vector<double> path{o, lowFirst ? l : h, lowFirst ? h : l, c};
  std::vector<double> legs;
  double length = 0;
  for (std::size_t i = 1; i < path.size(); ++i) {
    legs.push_back(std::abs(path[i] - path[i - 1]));
    length += legs.back();
  }
  // The level after walking `s` of the path, and the turning points passed.
  auto at = [&](double s) {
    for (std::size_t i = 0; i < legs.size(); ++i) {
      if (s <= legs[i] || i + 1 == legs.size()) {
        const double t = legs[i] == 0 ? 0 : std::min(1.0, s / legs[i]);
        return path[i] + (path[i + 1] - path[i]) * t;
      }
      s -= legs[i];
    }
    return path.back();
  };
  std::vector<HourBar> bars;
  for (int k = 0; k < 4; ++k) {
    const double from = length * k / 4, to = length * (k + 1) / 4;
    HourBar b{d.date, k, at(from), 0, 0, at(to)};
    b.high = std::max(b.open, b.close);
    b.low = std::min(b.open, b.close);
    double walked = 0;
    for (std::size_t i = 1; i + 1 < path.size(); ++i) {  // the turning points
      walked += legs[i - 1];
      if (walked > from && walked < to) {
        b.high = std::max(b.high, path[i]);
        b.low = std::min(b.low, path[i]);
      }
    }
    bars.push_back(b);
  }
  return bars;
}

std::string md(const Date& d) { return std::to_string(d.month) + "-" + std::to_string(d.day); }
std::string whole(double level) { return core::formatDouble(std::round(level)); }

// Page 4: after the weekly signal, the 60-minute chart of the weeks that
// follow picks the entry: a low, a pull-back that makes no new low, and the
// first close above the small high between them.
void drawPreciseEntry(QPainter& painter, core::LocalStore& store, int height) {
  title(painter, QStringLiteral("精准买点：周线发出信号后，用60分钟线挑选买入时机"));
  const auto layout = layoutOn(store, Date{2009, 11, 1}, Date{2009, 8, 28});
  const PeriodChart& week = layout.week;
  int buy = -1;
  for (const trend::ChartMark& m : week.marks) {
    if (m.kind == trend::MarkKind::Buy && m.shown) buy = m.k;
  }
  if (buy < 0) throw std::runtime_error("no weekly buy dot in the window");
  const Date signal = dateOf(week.points[buy]);

  // The fifteen trading days after the signal's week, four bars a day.
  std::vector<HourBar> bars;
  for (const core::DailyBar& d : *dailyBars) {
    if (d.date > signal && bars.size() < 60) {
      for (const HourBar& b : hourBarsOf(d)) bars.push_back(b);
    }
  }
  if (bars.size() < 60) throw std::runtime_error("too few days after the signal");
  const Date firstDay = bars.front().day;
  const Date lastDay = bars.back().day;

  // Above: the weeks around the signal, the 60-minute weeks shaded.
  const QRect area = chartArea(height);
  const QRect weekFrame(area.left(), area.top(), area.width(), 142);
  const int last = std::min(130, kOn(week, lastDay) + 1);
  const FittedChart f = fit(week, buy - 16, last, weekFrame, weekFrame);
  // Squeezed into a strip, the marks' captions would cover the dots: the
  // ring and the note say it here.
  for (trend::ChartMark& m : f.chart->marks) m.shown = false;
  const double shadeLeft = f.closeDot(kOn(week, firstDay)).x() - 9;
  const double shadeRight = f.closeDot(kOn(week, lastDay)).x() + 9;
  drawFrame(painter, weekFrame, Kind::Close, QStringLiteral("大盘周线"), f.chart);
  painter.fillRect(
      QRectF(shadeLeft, weekFrame.top() + 18, shadeRight - shadeLeft, weekFrame.height() - 22),
      QColor(0xFF, 0xE0, 0x60, 0x50));
  ring(painter, f.closeDot(buy), 10);

  // Below: the 60-minute bars.
  const QRect hourFrame(area.left(), weekFrame.bottom() + 7, area.width(),
                        area.bottom() - weekFrame.bottom() - 7);
  painter.fillRect(hourFrame, QColor(0xC0, 0xC0, 0xFF));
  painter.setPen(QColor(0x80, 0x80, 0x80));
  painter.drawRect(QRectF(hourFrame).adjusted(0.5, 8.5, -0.5, -0.5));
  const QString caption = QStringLiteral("60分钟线（示意：由每日的开盘、最高、最低、收盘推算）");
  painter.setFont(sans(12));
  const QRectF captionRect(hourFrame.left() + 8, hourFrame.top(),
                           QFontMetricsF(painter.font()).horizontalAdvance(caption) + 4, 17);
  painter.fillRect(captionRect, QColor(0xC0, 0xC0, 0xFF));
  painter.setPen(rongfan::trend::ChartWidget::colour(trend::Red));
  painter.drawText(captionRect, Qt::AlignCenter, caption);
  board.claim(captionRect, QStringLiteral("60-minute caption"));

  const QRectF plot(hourFrame.left() + 44, hourFrame.top() + 24, hourFrame.width() - 56,
                    hourFrame.height() - 46);
  double top = 0, bottom = 1e12;
  for (const HourBar& b : bars) {
    top = std::max(top, b.high);
    bottom = std::min(bottom, b.low);
  }
  const double pad = (top - bottom) * 0.08;
  top += pad;
  bottom -= pad;
  auto y = [&](double level) {
    return plot.top() + (top - level) / (top - bottom) * plot.height();
  };
  const double step = plot.width() / static_cast<double>(bars.size());
  auto x = [&](std::size_t i) { return plot.left() + step * (static_cast<double>(i) + 0.5); };

  painter.save();
  painter.setFont(sans(11));
  for (double level = std::ceil(bottom / 50) * 50; level <= top; level += 50) {
    painter.setPen(QPen(QColor(0x90, 0x90, 0xD0), 1, Qt::DotLine));
    painter.drawLine(QPointF(plot.left(), y(level)), QPointF(plot.right(), y(level)));
    const QRectF label(hourFrame.left() + 4, y(level) - 8, 36, 16);
    if (!board.isFree(label)) continue;  // under the caption
    painter.setPen(QColor(0x30, 0x30, 0x40));
    painter.drawText(label, Qt::AlignRight | Qt::AlignVCenter, QString::number(level));
    board.claim(label, QStringLiteral("level ") + QString::number(level));
  }
  for (std::size_t i = 0; i < bars.size(); i += 4) {
    painter.setPen(QPen(QColor(0xA0, 0xA0, 0xE0), 1));
    const double left = x(i) - step / 2;
    painter.drawLine(QPointF(left, plot.top()), QPointF(left, plot.bottom()));
    const QString day = text(md(bars[i].day));
    const double w = QFontMetricsF(painter.font()).horizontalAdvance(day) + 2;
    const QRectF label(left + step * 2 - w / 2, plot.bottom() + 3, w, 16);
    painter.setPen(QColor(0x30, 0x30, 0x40));
    painter.drawText(label, Qt::AlignCenter, day);
    board.claim(label, QStringLiteral("day ") + day);
  }
  painter.setRenderHint(QPainter::Antialiasing);
  for (std::size_t i = 0; i < bars.size(); ++i) {
    const HourBar& b = bars[i];
    const QColor colour = b.close >= b.open ? QColor(0xE0, 0x10, 0x10) : QColor(0x00, 0x90, 0x30);
    painter.setPen(QPen(colour, 1));
    painter.drawLine(QPointF(x(i), y(b.high)), QPointF(x(i), y(b.low)));
    const double body = std::max(1.0, std::abs(y(b.open) - y(b.close)));
    painter.fillRect(QRectF(x(i) - step * 0.32, std::min(y(b.open), y(b.close)), step * 0.64, body),
                     colour);
    board.avoid(QRectF(x(i) - step * 0.32, y(b.high), step * 0.64, y(b.low) - y(b.high)));
  }
  painter.restore();

  // The low, the pull-back that stays above it, the small high between, and
  // the first close above that high.
  std::size_t low = 0;
  for (std::size_t i = 0; i < bars.size(); ++i) {
    if (bars[i].low < bars[low].low) low = i;
  }
  std::size_t pullback = low + 12;
  if (pullback >= bars.size()) throw std::runtime_error("the low comes too late");
  for (std::size_t i = low + 12; i < bars.size(); ++i) {
    if (bars[i].low < bars[pullback].low) pullback = i;
  }
  std::size_t smallHigh = low + 1;
  for (std::size_t i = low + 1; i < pullback; ++i) {
    if (bars[i].high > bars[smallHigh].high) smallHigh = i;
  }
  std::size_t entry = pullback + 1;
  while (entry < bars.size() && bars[entry].close <= bars[smallHigh].high) ++entry;
  if (entry >= bars.size()) throw std::runtime_error("no close above the small high");

  painter.save();
  painter.setPen(QPen(kInk, 1.4, Qt::DashLine));
  painter.drawLine(QPointF(x(smallHigh), y(bars[smallHigh].high)),
                   QPointF(x(entry) + step, y(bars[smallHigh].high)));
  painter.restore();
  const QPointF lowAt(x(low), y(bars[low].low));
  const QPointF pullbackAt(x(pullback), y(bars[pullback].low));
  const QPointF entryAt(x(entry), y(bars[entry].close));
  ring(painter, lowAt, 9);
  ring(painter, pullbackAt, 9, kGreen);
  ring(painter, entryAt, 9, kGreen);

  const ChartPoint& p = f.point(buy);
  note(painter, f.closeDot(buy) + QPointF(-250, -10), 200,
       text("① " + p.date + " 周线黄点：进场信号，周收" + closeText(p)),
       {f.closeDot(buy) + QPointF(-10, 0)}, 12);
  note(painter, lowAt + QPointF(-80, 20), 190,
       text("② " + core::formatDate(bars[low].day) + " 探到低点 " + whole(bars[low].low)),
       {lowAt + QPointF(0, 9)}, 12);
  note(painter, pullbackAt + QPointF(-40, 24), 200,
       text("③ " + core::formatDate(bars[pullback].day) + " 回落到 " + whole(bars[pullback].low) +
            "，没有再创新低"),
       {pullbackAt + QPointF(0, 9)}, 12);
  note(painter, entryAt + QPointF(-250, -70), 235,
       text("④ " + core::formatDate(bars[entry].day) + " 站上前一个小高点 " +
            whole(bars[smallHigh].high) + "：分批买入"),
       {entryAt + QPointF(-7, -7)}, 12);
}

// Page 5: selling by the level of the rise. Weekly sell readings came early in
// the 2014-2015 rise; the top came months later.
void drawSellPoint(QPainter& painter, core::LocalStore& store, int height) {
  title(painter, QStringLiteral("卖出点：按行情级别操作，大行情看月线，小行情看周线"));
  const auto layout = layoutOn(store, Date{2015, 9, 30}, Date{2015, 9, 30});
  const PeriodChart& week = layout.week;
  const int first = kOn(week, {2014, 7, 1});
  const FittedChart f = drawPair(painter, week, first, 130, chartArea(height), false, 0.6);

  int early = -1;
  for (int k = first; k <= 130 && early < 0; ++k) {
    if (f.point(k).t && *f.point(k).t < 10) early = k;
  }
  const int top = extremeBetween(week, {2015, 5, 1}, {2015, 7, 31}, true);
  if (early >= 0) {
    const ChartPoint& e = f.point(early);
    ring(painter, f.closeDot(early), 9, kGreen);
    ring(painter, f.indicatorDot(early), 9, kGreen);
    note(painter, QPointF(f.closeFrame.left() + 14, f.closeFrame.top() + 16), 270,
         text(e.date + " 周线指标跌到10以下（周收" + closeText(e) +
              "）：小级别卖点，在大行情里卖得太早"),
         {f.closeDot(early) + QPointF(4, -8)});
  }
  const ChartPoint& t = f.point(top);
  ring(painter, f.closeDot(top), 10);
  ring(painter, f.indicatorDot(top), 10);
  note(painter, QPointF(f.closeFrame.right() - 226, f.closeFrame.bottom() - 52), 220,
       text(t.date + " 周收" + closeText(t) + "：大级别顶部，月线指标此前已跌破10"),
       {f.closeDot(top) + QPointF(9, 2)});
}

// Page 6: the four charts of the main window and what each is for.
void drawTools(QPainter& painter, core::LocalStore& store, int height) {
  title(painter, QStringLiteral("榕帆的四幅图：月线看方向，周线找进场点"));
  const auto layout = layoutOn(store, Date{2012, 12, 1}, Date{2012, 12, 1});
  const QRect area = chartArea(height).adjusted(0, 0, 0, -44);
  const int left = area.width() * 2 / 5;
  const QRect monthArea(area.left(), area.top(), left - 3, area.height());
  const QRect weekArea(area.left() + left + 3, area.top(), area.width() - left - 3, area.height());
  const FittedChart m = drawPair(painter, layout.month, 44, 130, monthArea, true);
  const FittedChart w = drawPair(painter, layout.week, 30, 130, weekArea, false);

  note(painter, QPointF(m.closeFrame.left() + 104, m.closeFrame.top() + 16), 165,
       QStringLiteral("大盘月线：看清大方向，红点和“牛↑”标出月线信号"), {}, 12);
  note(painter, QPointF(w.closeFrame.right() - 240, w.closeFrame.top() + 16), 232,
       QStringLiteral("大盘周线：“黄点坚决买入”是进场点"), {}, 12);
  note(painter, QPointF(m.indicatorFrame.left(), area.bottom() + 6), m.indicatorFrame.width(),
       QStringLiteral("月线指标：85以上为底部，10以下为顶部"), {}, 12);
  note(painter, QPointF(w.indicatorFrame.left(), area.bottom() + 6), w.indicatorFrame.width(),
       QStringLiteral("周线指标：升到85以上、又与月线信号同月，才是进场信号"), {}, 12);
}

// Page 7: a bottom divergence: the close makes a lower low, the indicator's
// reading at it is less extreme; the rise followed.
void drawDivergence(QPainter& painter, core::LocalStore& store, int height) {
  title(painter, QStringLiteral("认识背离：股价创新低，指标却没有再创新高"));
  const auto layout = layoutOn(store, Date{2019, 4, 30}, Date{2019, 4, 26});
  const PeriodChart& week = layout.week;
  const int first = kOn(week, {2018, 4, 1});
  const FittedChart f = drawPair(painter, week, first, 130, chartArea(height), false);

  const int a = extremeBetween(week, {2018, 6, 1}, {2018, 9, 15}, false);
  const int b = extremeBetween(week, {2018, 12, 1}, {2019, 1, 31}, false);
  const QColor line(0xE0, 0x40, 0x00);
  arrow(painter, f.closeDot(a) + QPointF(0, 9), f.closeDot(b) + QPointF(0, 9), line);
  arrow(painter, f.indicatorDot(a) + QPointF(0, -9), f.indicatorDot(b) + QPointF(0, -9), line);
  for (int k : {a, b}) {
    ring(painter, f.closeDot(k));
    ring(painter, f.indicatorDot(k));
  }
  const ChartPoint& pa = f.point(a);
  const ChartPoint& pb = f.point(b);
  note(painter, f.closeDot(b) + QPointF(-150, -150), 230,
       text("股价：" + pa.date + " 周收" + closeText(pa) + "，" + pb.date + " 再创新低，周收" +
            closeText(pb)),
       {f.closeDot(b) + QPointF(0, -9)});
  note(painter, QPointF(f.indicatorFrame.left() + 140, f.indicatorFrame.bottom() - 64), 300,
       text("周线指标：" + indicatorText(pa) + " → " + indicatorText(pb) +
            "，没有跟着再创新高：下跌动能衰减，这就是底背离"));
  note(painter, QPointF(f.closeFrame.left() + 170, f.closeFrame.top() + 14), 300,
       QStringLiteral("背离之后大盘止跌回升。背离常见于重要的底部和顶部，但并非每个买卖点都有"));
}

// Page 11: a month of the past read by oneself: the monthly chart up to
// December 2012 (a fixed example, so that the picture never speaks of a
// "newest" month that is no longer the newest).
void drawOwnAnalysis(QPainter& painter, core::LocalStore& store, int height) {
  title(painter, QStringLiteral("坚持自主分析：先看月线定方向，再看周线找买点"));
  const auto layout = layoutOn(store, Date{2012, 12, 1}, Date{2012, 12, 1});
  const QRect area = chartArea(height).adjusted(0, 0, 0, -34);
  const FittedChart f = drawPair(painter, layout.month, 44, 130, area, true);
  const ChartPoint& p = f.point(130);
  ring(painter, f.closeDot(130));
  ring(painter, f.indicatorDot(130));
  const Date d = dateOf(p);
  note(painter, QPointF(f.closeFrame.left() + 330, f.closeFrame.top() + 20), 250,
       text("例：" + std::to_string(d.year) + "年" + std::to_string(d.month) + "月 收盘" +
            closeText(p) + "，月线指标" + indicatorText(p) + "：月线在底部区域，再到周线上等黄点"),
       {f.closeDot(130) + QPointF(-8, -6)});
  note(painter, QPointF(area.left(), area.bottom() + 6), area.width(),
       QStringLiteral("图表就在眼前：自己读懂月线和周线的信号，不跟风、不听消息"));
}

struct Arguments {
  std::string from = "data/sse_composite_daily.csv";
  QString out = QStringLiteral("resources/academy");
  bool check = false;  // draw and check, write nothing
};

std::optional<Arguments> parseArguments(const QStringList& args) {
  Arguments a;
  for (qsizetype i = 1; i < args.size(); ++i) {
    const QString& arg = args[i];
    auto value = [&](const QString& name) -> std::optional<QString> {
      if (arg.startsWith(name + "=")) return arg.mid(name.size() + 1);
      if (arg == name && i + 1 < args.size()) return args[++i];
      return std::nullopt;
    };
    if (arg == QStringLiteral("--check")) {
      a.check = true;
    } else if (auto v = value(QStringLiteral("--from"))) {
      a.from = v->toStdString();
    } else if (auto w = value(QStringLiteral("--out"))) {
      a.out = *w;
    } else {
      return std::nullopt;
    }
  }
  return a;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const auto args = parseArguments(QApplication::arguments());
  if (!args) {
    std::fprintf(stderr,
                 "usage: rongfan-make-academy-pictures [--from CSV] [--out DIR] [--check]\n");
    return 2;
  }
  QFont base = sans(12);
  base.setBold(false);
  QApplication::setFont(base);

  try {
    const auto bars = core::readDailyCsv(args->from);
    if (bars.empty()) throw std::runtime_error(args->from + ": no trading days");
    dailyBars = &bars;
    core::MakeOptions options;
    options.until = bars.back().date;
    QTemporaryDir dir;
    if (!dir.isValid()) throw std::runtime_error("no temporary folder");
    core::LocalStore store;
    store.DataDir = dir.path().toStdString() + "/";
    if (!core::writeFileAtomically(store.IniFilePath(), core::makeIndicatorFile(bars, options))) {
      throw std::runtime_error("cannot write " + store.IniFilePath());
    }

    // Picture k shows on the page whose tupian1 is "localk"; its height is
    // that page's tupian_h.
    const Picture pictures[] = {
        {1, 467, drawBigDirection}, {2, 457, drawWeeklyEntry}, {3, 464, drawFallingMarket},
        {4, 462, drawPreciseEntry}, {5, 349, drawSellPoint},   {6, 444, drawTools},
        {7, 467, drawDivergence},   {8, 395, drawOwnAnalysis},
    };
    if (!args->check && !QDir().mkpath(args->out)) {
      throw std::runtime_error("cannot make " + args->out.toStdString());
    }
    int overlapping = 0;
    for (const Picture& picture : pictures) {
      // Once at the pictures' own size and once at twice the density, for
      // screens that show two pixels for one: the same drawing, sharper.
      for (const int scale : {1, 2}) {
        QImage image(kWidth * scale, kHeight * scale, QImage::Format_RGB888);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::white);
        board.reset(QRectF(0, 0, kWidth, picture.height));
        {
          QPainter painter(&image);
          picture.draw(painter, store, picture.height);
        }
        const QString name = scale == 1 ? QStringLiteral("local%1.png").arg(picture.number)
                                        : QStringLiteral("local%1@2x.png").arg(picture.number);
        const QStringList overlaps = board.overlaps();
        for (const QString& o : overlaps) {
          std::fprintf(stderr, "%s: %s overlap\n", qPrintable(name), qPrintable(o));
        }
        overlapping += static_cast<int>(overlaps.size());
        if (args->check || !overlaps.isEmpty()) continue;
        const QString path = QDir(args->out).filePath(name);
        if (!image.save(path, "PNG")) {
          throw std::runtime_error("cannot write " + path.toStdString());
        }
        std::printf("%s\n", qPrintable(path));
      }
    }
    if (overlapping > 0) {
      throw std::runtime_error(std::to_string(overlapping) + " overlaps; nothing more written");
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "rongfan-make-academy-pictures: %s\n", e.what());
    return 1;
  }
  return 0;
}
