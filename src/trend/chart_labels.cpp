/*
 * Finds the rectangles that a chart frame's labels must leave free and places the axis labels
 * around them. dotBox and markBox give the box of each dot or mark, and areasOf gathers them per
 * pane. yearTicks finds year changes among the points' dates. placeAxisLabels starts a taken list
 * from the drawn areas, grown by the clearance, plus the frame's extra boxes. It then places level
 * labels and year labels one at a time, first fit, and adds each placed label to the list so later
 * labels avoid it.
 */
#include "trend/chart_labels.h"

#include <algorithm>
#include <cmath>

#include "core/dates.h"
#include "core/numbers.h"

namespace rongfan::trend {
namespace {

constexpr int Gap = 15;         // between a label and its line or tick
constexpr int SlideStep = 75;   // along a gridline, in search of a free place
constexpr int RisingRows = 4;   // a year label may rise this many half rows
constexpr int YearSlide = 600;  // and move this far aside, a year of months

// The border is a margin on every side: with a width of 6000 and a border of 30, a box may reach a
// right edge of 5970 at most.
bool inside(const TwipsBox& box, const LabelFrame& frame) {
  return box.left >= frame.border && box.top >= frame.border &&
         box.right() <= frame.width - frame.border && box.bottom() <= frame.height - frame.border;
}

bool isFree(const TwipsBox& box, const LabelFrame& frame, const std::vector<TwipsBox>& taken) {
  if (!inside(box, frame) || box.intersects(frame.caption)) return false;
  for (const TwipsBox& t : taken) {
    if (box.intersects(t)) return false;
  }
  return true;
}

}  // namespace

// The comparisons are strict, so boxes that only touch do not intersect: a box whose right edge is
// 100 and one whose left is 100 are both free.
bool TwipsBox::intersects(const TwipsBox& other) const {
  return left < other.right() && other.left < right() && top < other.bottom() &&
         other.top < bottom();
}

// The pane chooses which top the dot uses; both panes share the left.
TwipsBox dotBox(const ChartPoint& point, ChartPane pane) {
  return TwipsBox{point.left, pane == ChartPane::Close ? point.closeTop : point.indicatorTop,
                  DotWidth, DotHeight};
}

// A kind outside the three gives an empty box at the origin.
TwipsBox markBox(const ChartMark& mark) {
  switch (mark.kind) {
    case MarkKind::Attention:
      return TwipsBox{mark.left, mark.top, AttentionMarkWidth, MonthMarkHeight};
    case MarkKind::Bull:
      return TwipsBox{mark.left, mark.top, BullMarkWidth, MonthMarkHeight};
    case MarkKind::Buy:
      return TwipsBox{mark.left, mark.top, BuyMarkWidth, BuyMarkHeight};
  }
  return {};
}

namespace {

// Indicator dots without a value are skipped. Marks count only in the close pane and only when
// shown; captionedOnly also drops marks with an empty caption.
std::vector<TwipsBox> areasOf(const PeriodChart& chart, ChartPane pane, bool captionedOnly) {
  std::vector<TwipsBox> areas;
  areas.reserve(chart.points.size() + chart.marks.size());
  for (const ChartPoint& p : chart.points) {
    if (pane == ChartPane::Indicator && !p.indicatorShown) continue;
    areas.push_back(dotBox(p, pane));
  }
  if (pane == ChartPane::Close) {
    for (const ChartMark& m : chart.marks) {
      if (m.shown && (!captionedOnly || !m.caption.empty())) areas.push_back(markBox(m));
    }
  }
  return areas;
}

}  // namespace

std::vector<TwipsBox> tooltipAreas(const PeriodChart& chart, ChartPane pane) {
  return areasOf(chart, pane, false);
}

std::vector<TwipsBox> drawnAreas(const PeriodChart& chart, ChartPane pane) {
  return areasOf(chart, pane, true);
}

std::vector<YearTick> yearTicks(const PeriodChart& chart) {
  std::vector<YearTick> ticks;
  std::optional<int> previous;
  for (const ChartPoint& p : chart.points) {
    const auto date = core::parseDate(p.date);
    if (!date) continue;
    // The first readable date only sets previous, so it never gets a tick. Unreadable dates are
    // skipped without resetting previous. The tick's x is the dot's left plus 50.
    if (previous && date->year != *previous) ticks.push_back({p.k, p.left + 50, date->year});
    previous = date->year;
  }
  return ticks;
}

std::vector<AxisLabel> placeAxisLabels(const PeriodChart& chart, ChartPane pane,
                                       const std::vector<std::optional<double>>& gridYs,
                                       const LabelFrame& frame) {
  // Each drawn area grows by the clearance on every side: a 120x105 dot with a clearance of 20
  // becomes 160x145, moved 20 up and 20 left. The alsoTaken boxes are added unchanged.
  std::vector<TwipsBox> taken = drawnAreas(chart, pane);
  for (TwipsBox& t : taken) {
    t = TwipsBox{t.left - frame.clearance, t.top - frame.clearance, t.width + 2 * frame.clearance,
                 t.height + 2 * frame.clearance};
  }
  taken.insert(taken.end(), frame.alsoTaken.begin(), frame.alsoTaken.end());
  std::vector<AxisLabel> labels;
  const int h = frame.textHeight;

  if (pane == ChartPane::Close) {
    // gridYs is matched to the gridlines by index, and the shorter of the two ends the loop.
    for (std::size_t g = 0; g < chart.gridlines.size() && g < gridYs.size(); ++g) {
      const ChartLine& line = chart.gridlines[g];
      if (!line.visible || !gridYs[g]) continue;
      const double y = *gridYs[g];
      // A line outside the border band gets no entry at all. A line that is kept but finds no
      // place still gets an entry without a box.
      if (y < frame.border || y > frame.height - frame.border) continue;  // off the frame
      AxisLabel label;
      label.kind = AxisLabel::Kind::Level;
      label.value = static_cast<int>(std::lround(line.value));
      label.text = core::formatDouble(line.value);
      label.lineY = y;
      const int w = frame.textWidth(label.text);
      // There are two candidate rows. The upper one ends Gap above floor(y); the lower one starts
      // Gap below ceil(y). At each x the upper row is tried first.
      const int above = static_cast<int>(std::floor(y)) - Gap - h;
      const int below = static_cast<int>(std::ceil(y)) + Gap;
      const int lineEnd = std::min(frame.width, static_cast<int>(line.x2));
      // Slides right in 75-twip steps from border + Gap and stops once the box would pass the
      // line's end, capped at the frame width, minus the border.
      for (int x = frame.border + Gap; x + w <= lineEnd - frame.border && !label.box;
           x += SlideStep) {
        for (const int top : {above, below}) {
          const TwipsBox box{x, top, w, h};
          if (isFree(box, frame, taken)) {
            label.box = box;
            break;
          }
        }
      }
      if (label.box) taken.push_back(*label.box);
      labels.push_back(std::move(label));
    }
  }

  // A year's label stays between its tick and the next (or the one before),
  // so that it cannot be read as the neighbour's.
  const std::vector<YearTick> ticks = yearTicks(chart);
  for (std::size_t i = 0; i < ticks.size(); ++i) {
    const YearTick& tick = ticks[i];
    if (tick.x < frame.border || tick.x >= frame.width - frame.border) continue;
    // before and after keep the label between the neighbouring ticks; with no neighbour, the bound
    // is 0 or the frame width.
    const int before = i > 0 ? ticks[i - 1].x + Gap : 0;
    const int after = i + 1 < ticks.size() ? ticks[i + 1].x - Gap : frame.width;
    AxisLabel label;
    label.kind = AxisLabel::Kind::Year;
    label.value = tick.year;
    label.text = std::to_string(tick.year);
    label.tickX = tick.x;
    const int w = frame.textWidth(label.text);
    // Beside the tick at the bottom first; aside a little, then higher up,
    // where dots lie on the bottom edge.
    const int bottomRow = frame.height - frame.border - Gap - h;
    // Row 0 sits Gap above the bottom border, and each row rises half a text height. With a height
    // of 2000, a border of 30 and a text height of 180, row 0's top is 1775 and row 4's top is
    // 1415. Within a row the label moves aside in 75-twip steps up to 600, trying right of the
    // tick before left.
    for (int row = 0; row <= RisingRows && !label.box; ++row) {
      const int top = bottomRow - row * h / 2;
      for (int aside = 0; aside <= YearSlide && !label.box; aside += SlideStep) {
        for (const int left : {tick.x + Gap + aside, tick.x - Gap - w - aside}) {
          const TwipsBox box{left, top, w, h};
          if (box.left >= before && box.right() <= after && isFree(box, frame, taken)) {
            label.box = box;
            break;
          }
        }
      }
    }
    if (label.box) taken.push_back(*label.box);
    labels.push_back(std::move(label));
  }
  return labels;
}

}  // namespace rongfan::trend
