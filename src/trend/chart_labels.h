#pragma once

// The reading aids of a chart frame around what the redraw lays out: the
// levels of the close charts' gridlines, a tick and the year at the first
// period of each year, and the areas the labels must leave free (the dots'
// and marks' tooltip areas). Window-free: the window measures its font and
// passes the sizes in twips.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "trend/chart_layout.h"

namespace rongfan::trend {

// A rectangle in twips relative to a chart frame's top-left corner; right and
// bottom are exclusive.
struct TwipsBox {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;

  int right() const { return left + width; }
  int bottom() const { return top + height; }
  bool intersects(const TwipsBox& other) const;
  bool operator==(const TwipsBox&) const = default;
};

// The two kinds of chart frame: closes with their gridlines and marks, or the
// indicator with its level lines.
enum class ChartPane { Close, Indicator };

// Sizes of the design's dot and mark labels, in twips.
inline constexpr int DotWidth = 120;
inline constexpr int DotHeight = 105;
inline constexpr int AttentionMarkWidth = 2000;  // widened to carry its tooltip
inline constexpr int BullMarkWidth = 615;
inline constexpr int MonthMarkHeight = 255;
inline constexpr int BuyMarkWidth = 2175;
inline constexpr int BuyMarkHeight = 375;

// Length of a year tick, up from the frame's bottom edge.
inline constexpr int YearTickLength = 75;

TwipsBox dotBox(const ChartPoint& point, ChartPane pane);
TwipsBox markBox(const ChartMark& mark);

// Where the mouse shows a tooltip: every drawn dot of the pane and, in a
// close pane, every shown mark.
std::vector<TwipsBox> tooltipAreas(const PeriodChart& chart, ChartPane pane);

// What the labels must not cover: the drawn dots and the marks with a
// caption. The attention mark draws nothing; its tooltip area is only a
// place for the mouse, which a painted label does not take away.
std::vector<TwipsBox> drawnAreas(const PeriodChart& chart, ChartPane pane);

// The first period of each year in the window: a point whose year differs
// from the point before it. x is the dot's reference point.
struct YearTick {
  int k = 0;
  int x = 0;
  int year = 0;
  bool operator==(const YearTick&) const = default;
};
std::vector<YearTick> yearTicks(const PeriodChart& chart);

// What the labels may use of a frame, and how big a text is.
struct LabelFrame {
  int width = 0;
  int height = 0;
  int border = 30;   // the frame's edge
  TwipsBox caption;  // the frame's caption, kept free
  std::function<int(std::string_view)> textWidth;
  int textHeight = 0;
  int clearance = 0;                // kept free around each drawn dot and mark
  std::vector<TwipsBox> alsoTaken;  // more to keep free: what a caption's ink covers
};

struct AxisLabel {
  enum class Kind { Level, Year };
  Kind kind = Kind::Level;
  std::string text;  // "2500", "2011"
  int value = 0;     // the close level or the year
  double lineY = 0;  // Level: the gridline's y
  int tickX = 0;     // Year: the tick's x
  // No value when no free place was found: the tick (or line) shows alone.
  std::optional<TwipsBox> box;
};

// Level labels for the close pane's gridlines at `gridYs` (the lines' present
// y; no value for a line that has none yet), then the year ticks of either
// pane. Only lines and ticks inside the frame get a label; a label sits next
// to its line or tick and covers no drawn dot or mark (drawnAreas), the
// caption or another label, and it stays inside the frame.
std::vector<AxisLabel> placeAxisLabels(const PeriodChart& chart, ChartPane pane,
                                       const std::vector<std::optional<double>>& gridYs,
                                       const LabelFrame& frame);

}  // namespace rongfan::trend
