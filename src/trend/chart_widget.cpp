/*
 * Paints one chart frame from a shared PeriodChart, working in the layout's twips and converting
 * to pixels only when drawing or answering pixel queries. setChart stores the chart, remembers
 * each horizontal line's last known y, and re-places the axis labels. resizeEvent and
 * setLabelClearance also re-place them, because their boxes depend on the widget's size and the
 * clearance. paintEvent draws in a fixed back-to-front order: frame, lines, year ticks, labels,
 * segments, dots, cursor, then the close chart's marks. Mouse positions leave as twips through the
 * signals, and tooltips come from tooltipAt, which checks marks before dots.
 */
#include "trend/chart_widget.h"

#include <QApplication>
#include <QFont>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "ui/twips.h"

namespace rongfan::trend {
namespace {

using ui::kTwipsPerPixel;
using ui::twips;

// The frame's etched edge, in twips: labels stay inside it.
constexpr int FrameEdge = 45;
// The cursor lines of the close charts run from 120 to 5160.
constexpr int CursorTop = 120;
constexpr int CloseCursorBottom = 5160;

// Passed through colour() from the 0x00BBGGRR value in the comment, this gives red 0xC0, green
// 0xC0 and blue 0xFF, matching this QColor.
const QColor FrameBack(0xC0, 0xC0, 0xFF);  // &HFFC0C0
const QColor DefaultLine(Qt::black);
const QColor AxisText(0x30, 0x30, 0x40);

// Turns a twips value into fractional pixels, so lines and ticks can fall between whole pixels.
double px(double twipsValue) { return twipsValue / kTwipsPerPixel; }

// A font of `points` as the design gives it, sized in pixels through twips so
// that it matches the twips layout whatever the screen's DPI.
QFont designFont(const QStringList& families, double points, bool bold) {
  QFont font;
  font.setFamilies(families);
  // One point is 20 twips, so 12 points becomes 240 twips before ui::twips converts it; the result
  // is clamped to at least one pixel.
  font.setPixelSize(std::max(1, twips(static_cast<int>(std::lround(points * 20)))));
  font.setBold(bold);
  return font;
}

const QFont& dotFont() {
  // Built once on first use as a function-local static, so every paint reuses the same font.
  static const QFont font =
      designFont({"黑体", "SimHei", "Noto Sans CJK SC", "DejaVu Sans"}, 5.25, true);
  return font;
}
const QFont& monthMarkFont() {
  static const QFont font =
      designFont({"楷体_GB2312", "KaiTi", "AR PL UKai CN", "Noto Serif CJK SC"}, 12, true);
  return font;
}
const QFont& buyMarkFont() {
  static const QFont font =
      designFont({"宋体", "SimSun", "Noto Serif CJK SC", "Noto Sans CJK SC"}, 15.75, true);
  return font;
}

QRect toPixels(const QRect& t) {
  return QRect(twips(t.left()), twips(t.top()), twips(t.width()), twips(t.height()));
}

QRect toPixels(const TwipsBox& b) { return toPixels(QRect(b.left, b.top, b.width, b.height)); }

ChartPane paneOf(ChartWidget::Kind kind) {
  return kind == ChartWidget::Kind::Close ? ChartPane::Close : ChartPane::Indicator;
}

}  // namespace

ChartWidget::ChartWidget(Kind kind, const QString& caption, QWidget* parent)
    : QWidget(parent), kind_(kind), caption_(caption) {
  // Mouse tracking is on so that mouseMoved fires even when no button is held.
  setMouseTracking(true);
  // paintEvent fills the whole rect before drawing anything, so Qt need not clear the background
  // first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

QColor ChartWidget::colour(int bgr) {
  // The low byte is red and the high byte is blue: for example 0xFFC0C0 gives QColor(0xC0, 0xC0,
  // 0xFF).
  return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

void ChartWidget::setCaption(const QString& caption) {
  caption_ = caption;
  update();
}

void ChartWidget::setChart(std::shared_ptr<const PeriodChart> chart) {
  chart_ = std::move(chart);
  if (chart_) {
    // A close chart keeps the gridlines' positions and an indicator chart the level lines'.
    const auto& lines = kind_ == Kind::Close ? chart_->gridlines : chart_->levelLines;
    // resize keeps the y already stored for each index that still exists; a new index starts empty
    // and is not drawn until some chart gives it a y.
    lineYs_.resize(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // A line with no y (closes that cannot be scaled) keeps its previous position.
      if (lines[i].y) lineYs_[i] = lines[i].y;
    }
  }
  // This runs even when the chart is null, which clears the labels.
  placeAxisLabels();
  update();
}

QFont ChartWidget::axisFont() {
  QFont font = QApplication::font();
  font.setPixelSize(11);
  return font;
}

QRect ChartWidget::captionRect() const {
  const QFontMetrics metrics(font());
  // Starts two pixels left of 120 twips and is four pixels wider than the text, so the background
  // fill around the caption also covers the border on both sides.
  return QRect(twips(120) - 2, 0, metrics.horizontalAdvance(caption_) + 4, metrics.height());
}

void ChartWidget::placeAxisLabels() {
  axisLabels_.clear();
  if (!chart_) return;
  const QFontMetrics metrics(axisFont());
  LabelFrame frame;
  // LabelFrame works in twips, so the widget's pixel size is scaled up.
  frame.width = width() * kTwipsPerPixel;
  frame.height = height() * kTwipsPerPixel;
  frame.border = FrameEdge;
  // The band of the caption, down to below the frame's top edge.
  frame.caption = TwipsBox{0, 0, frame.width, (captionRect().height() + 2) * kTwipsPerPixel};
  // Whole pixels, so that the twips boxes are what is drawn.
  frame.textWidth = [&metrics](std::string_view text) {
    return (metrics.horizontalAdvance(
                QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))) +
            2) *
           kTwipsPerPixel;
  };
  frame.textHeight =
      (metrics.tightBoundingRect(QStringLiteral("0123456789")).height() + 2) * kTwipsPerPixel;
  frame.clearance = labelClearance_ * kTwipsPerPixel;
  // A caption's glyphs may reach beyond its mark's box.
  if (kind_ == Kind::Close) {
    for (std::size_t i = 0; i < chart_->marks.size(); ++i) {
      // The ink rect is computed before the shown test; markInkRect is empty for a mark with no
      // caption, and such marks reserve nothing.
      const QRect ink = markInkRect(i);
      if (!chart_->marks[i].shown || ink.isEmpty()) continue;
      frame.alsoTaken.push_back(trend::TwipsBox{ink.x() * kTwipsPerPixel, ink.y() * kTwipsPerPixel,
                                                ink.width() * kTwipsPerPixel,
                                                ink.height() * kTwipsPerPixel});
    }
  }
  axisLabels_ = trend::placeAxisLabels(
      *chart_, paneOf(kind_), kind_ == Kind::Close ? lineYs_ : std::vector<std::optional<double>>{},
      frame);
}

void ChartWidget::setLabelClearance(int pixels) {
  labelClearance_ = pixels;
  placeAxisLabels();
  update();
}

QRect ChartWidget::axisLabelRect(std::size_t i) const {
  if (i >= axisLabels_.size() || !axisLabels_[i].box) return {};
  return toPixels(*axisLabels_[i].box);
}

QRect ChartWidget::markRect(std::size_t i) const {
  if (!chart_ || i >= chart_->marks.size()) return {};
  return toPixels(markBox(chart_->marks[i]));
}

QRect ChartWidget::markInkRect(std::size_t i) const {
  if (!chart_ || i >= chart_->marks.size() || chart_->marks[i].caption.empty()) return {};
  const trend::ChartMark& m = chart_->marks[i];
  // Buy marks use the larger font; every other kind uses the month-mark font, the same choice
  // paintEvent makes.
  const QFontMetrics metrics(m.kind == trend::MarkKind::Buy ? buyMarkFont() : monthMarkFont());
  // Drawn from the box's top-left corner down: the baseline lies one ascent lower.
  return metrics.tightBoundingRect(QString::fromStdString(m.caption))
      .translated(markRect(i).topLeft() + QPoint(0, metrics.ascent()));
}

void ChartWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeAxisLabels();
}

void ChartWidget::setCursorX(int xTwips) {
  // An unchanged value returns early, so repeated mouse moves over one spot trigger no repaint.
  if (xTwips == cursorX_) return;
  cursorX_ = xTwips;
  update();
}

void ChartWidget::setBuyMarkColour(int colour) {
  if (colour == buyMarkColour_) return;
  buyMarkColour_ = colour;
  update();
}

const ChartPoint* ChartWidget::point(int k) const {
  if (!chart_ || k < 0 || k >= static_cast<int>(chart_->points.size())) return nullptr;
  return &chart_->points[static_cast<std::size_t>(k)];
}

QString ChartWidget::dotTooltip(int k) const {
  const ChartPoint* p = point(k);
  if (!p) return {};
  return QString::fromStdString(kind_ == Kind::Close ? p->closeTooltip : p->indicatorTooltip);
}

QRect ChartWidget::dotRect(int k) const {
  const ChartPoint* p = point(k);
  // A hidden indicator dot returns an empty rect, which paintEvent skips and which is also the
  // answer for a k out of range.
  if (!p || (kind_ == Kind::Indicator && !p->indicatorShown)) return {};
  const int top = kind_ == Kind::Close ? p->closeTop : p->indicatorTop;
  return toPixels(QRect(p->left, top, DotWidth, DotHeight));
}

int ChartWidget::markColour(const ChartMark& mark) const {
  return mark.kind == MarkKind::Buy ? buyMarkColour_ : mark.colour;
}

int ChartWidget::dotAt(QPoint twipsPos) const {
  if (!chart_) return -1;
  // Later dots lie above earlier ones.
  for (int k = static_cast<int>(chart_->points.size()) - 1; k >= 0; --k) {
    const ChartPoint& p = chart_->points[static_cast<std::size_t>(k)];
    if (kind_ == Kind::Indicator && !p.indicatorShown) continue;
    const int top = kind_ == Kind::Close ? p.closeTop : p.indicatorTop;
    if (QRect(p.left, top, DotWidth, DotHeight).contains(twipsPos)) return k;
  }
  return -1;
}

QString ChartWidget::tooltipAt(QPoint twipsPos) const {
  if (!chart_) return {};
  if (kind_ == Kind::Close) {
    // Marks are searched in reverse so the last drawn mark wins, and any shown mark takes
    // precedence over a dot beneath it.
    for (auto it = chart_->marks.rbegin(); it != chart_->marks.rend(); ++it) {
      const TwipsBox box = markBox(*it);
      if (it->shown && QRect(box.left, box.top, box.width, box.height).contains(twipsPos)) {
        return QString::fromStdString(it->tooltip);
      }
    }
  }
  // When no dot is hit, dotAt gives -1 and dotTooltip(-1) is empty.
  return dotTooltip(dotAt(twipsPos));
}

bool ChartWidget::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QString text =
        tooltipAt(QPoint(help->pos().x() * kTwipsPerPixel, help->pos().y() * kTwipsPerPixel));
    if (text.isEmpty()) {
      QToolTip::hideText();
      // Returning true with an empty text hides any tooltip that is open, rather than letting the
      // base class show one.
      event->ignore();
    } else {
      QToolTip::showText(help->globalPos(), text, this);
    }
    return true;
  }
  return QWidget::event(event);
}

void ChartWidget::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  emit mouseMoved(p.x() * kTwipsPerPixel, p.y() * kTwipsPerPixel, event->buttons());
}

void ChartWidget::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  emit mousePressed(p.x() * kTwipsPerPixel, p.y() * kTwipsPerPixel, event->buttons());
}

void ChartWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), FrameBack);

  // The frame: an etched border below the caption, the caption in red.
  const QFontMetrics metrics(font());
  const int captionHalf = metrics.height() / 2;
  painter.setPen(QColor(0x80, 0x80, 0x80));
  // A grey rectangle with a white copy one pixel lower and to the right gives the etched edge; it
  // starts half the caption height down so the caption sits across its top edge.
  painter.drawRect(QRectF(0.5, captionHalf + 0.5, width() - 2, height() - captionHalf - 2));
  painter.setPen(Qt::white);
  painter.drawRect(QRectF(1.5, captionHalf + 1.5, width() - 2, height() - captionHalf - 2));
  if (!caption_.isEmpty()) {
    const QRect caption = captionRect();
    // The background fill breaks the border behind the caption text.
    painter.fillRect(caption, FrameBack);
    painter.setPen(colour(Red));
    painter.drawText(caption, Qt::AlignCenter, caption_);
  }
  if (!chart_) return;

  painter.setRenderHint(QPainter::Antialiasing, true);

  const auto& lines = kind_ == Kind::Close ? chart_->gridlines : chart_->levelLines;
  for (std::size_t i = 0; i < lines.size() && i < lineYs_.size(); ++i) {
    // A line is skipped when it is invisible or has never had a y.
    if (!lines[i].visible || !lineYs_[i]) continue;
    painter.setPen(QPen(colour(lines[i].colour), 1));
    const double y = px(*lineYs_[i]);
    painter.drawLine(QPointF(px(lines[i].x1), y), QPointF(px(lines[i].x2), y));
  }

  // Year ticks up from the bottom edge, and the labels, under the dots.
  painter.setPen(QPen(AxisText, 1));
  // The ticks rise from FrameEdge twips above the bottom, inside the etched edge.
  const double tickBottom = px(height() * kTwipsPerPixel - FrameEdge);
  for (const AxisLabel& label : axisLabels_) {
    if (label.kind != AxisLabel::Kind::Year) continue;
    // Flooring and adding half a pixel centres the one-pixel tick on a pixel, so it stays sharp
    // even with antialiasing on.
    const double x = std::floor(px(label.tickX)) + 0.5;
    painter.drawLine(QPointF(x, tickBottom - px(YearTickLength)), QPointF(x, tickBottom));
  }
  // A level in the colour of its line, darker, so that it is not read as a
  // year; the years in the axis colour.
  painter.setFont(axisFont());
  for (std::size_t i = 0; i < axisLabels_.size(); ++i) {
    const QRect r = axisLabelRect(i);
    if (r.isEmpty()) continue;
    QColor ink = AxisText;
    if (axisLabels_[i].kind == trend::AxisLabel::Kind::Level) {
      for (const trend::ChartLine& line : chart_->gridlines) {
        // A level label takes its colour from the gridline with an exactly equal value; when
        // several match, the last one wins.
        if (line.value == axisLabels_[i].value) ink = colour(line.colour).darker(190);
      }
    }
    painter.setPen(ink);
    painter.drawText(QPoint(r.left() + 1, r.bottom()), QString::fromStdString(axisLabels_[i].text));
  }

  painter.setPen(QPen(colour(Blue), 1));
  const auto& segments = kind_ == Kind::Close ? chart_->closeSegments : chart_->indicatorSegments;
  for (const ChartSegment& s : segments) {
    if (!s.shown) continue;
    painter.drawLine(QPointF(px(s.x1), px(s.y1)), QPointF(px(s.x2), px(s.y2)));
  }

  painter.setFont(dotFont());
  static const QString dot = QStringLiteral("●");
  for (int k = 0; k < static_cast<int>(chart_->points.size()); ++k) {
    const ChartPoint& p = chart_->points[static_cast<std::size_t>(k)];
    const QRect r = dotRect(k);
    if (r.isEmpty()) continue;
    painter.setPen(colour(kind_ == Kind::Close ? p.indexColour : p.indicatorColour));
    // Dots are drawn as a glyph, and TextDontClip lets the glyph extend past its small rect.
    painter.drawText(r, Qt::AlignCenter | Qt::TextDontClip, dot);
  }

  // Antialiasing is turned off so the cursor is a crisp one-pixel line.
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(QPen(DefaultLine, 1));
  const double cx = px(cursorX_);
  // The close chart's cursor stops at a fixed 5160 twips; the indicator chart's cursor ends 15
  // twips above the widget's bottom.
  const double bottom = kind_ == Kind::Close ? CloseCursorBottom : height() * kTwipsPerPixel - 15;
  painter.drawLine(QPointF(cx, px(CursorTop)), QPointF(cx, px(bottom)));

  if (kind_ == Kind::Close) {
    // Marks are painted last so they stay on top of dots and the cursor.
    for (const ChartMark& m : chart_->marks) {
      if (!m.shown || m.caption.empty()) continue;
      painter.setFont(m.kind == MarkKind::Buy ? buyMarkFont() : monthMarkFont());
      painter.setPen(colour(markColour(m)));
      painter.drawText(toPixels(markBox(m)), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
                       QString::fromStdString(m.caption));
    }
  }
}

}  // namespace rongfan::trend
