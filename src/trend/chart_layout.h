#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/dates.h"
#include "trend/period_records.h"
#include "trend/signal_rules.h"

namespace rongfan::core {
struct LocalStore;
}

namespace rongfan::trend {

// Frame geometry in twips.
inline constexpr int CloseFrameHeight = 5175;
inline constexpr int IndicatorFrameHeight = 2895;
inline constexpr int MonthCursorX = 4400;
inline constexpr int WeekCursorX = 10100;

struct ChartPoint {
  int k = 0;
  long serial = 0;
  std::string date;         // field 1 as used (a bad record keeps the previous point's)
  double close = 0;         // field 5
  std::string closeText;    // field 5 as stored
  std::string indicator;    // field 7 as stored ("" in the oldest records)
  std::optional<double> t;  // field 7 rounded; no value when the field is empty
  int left = 0;
  int closeTop = 0;
  int indicatorTop = 0;
  bool indicatorShown = true;  // a point without indicator shows no indicator dot
  int indexColour = Blue;
  int indicatorColour = Blue;
  double vigor = 1;
  double lastChangeSerial = 0;
  std::string closeTooltip;
  std::string indicatorTooltip;
};

struct ChartMark {
  int slot = 0;
  int k = 0;
  long serial = 0;
  MarkKind kind = MarkKind::Attention;
  int left = 0;
  int top = 0;
  std::string caption;
  std::string tooltip;
  int colour = Red;
  bool shown = false;
};

// A horizontal gridline or level line. `y` has no value when the closes
// cannot be scaled (all equal): the line then stays where it was.
struct ChartLine {
  double value = 0;  // the close or indicator level it marks
  std::optional<double> y;
  double x1 = 0;
  double x2 = 0;
  int colour = 0;
  bool visible = true;
};

// One polyline segment, element k, joining the reference points of dots
// k - 1 and k; element 0 never shows.
struct ChartSegment {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool shown = false;
};

struct PeriodChart {
  long newest = 0;  // N
  long oldest = 0;  // s = N - 130
  double max = 0;
  double min = 100000;
  bool scaled = true;  // false when max equals min
  int cursorX = 0;
  std::vector<ChartPoint> points;
  std::vector<ChartSegment> closeSegments;
  std::vector<ChartSegment> indicatorSegments;
  std::vector<ChartMark> marks;
  std::vector<ChartLine> gridlines;
  std::vector<ChartLine> levelLines;
};

enum class LayoutStatus {
  Ok,
  MonthRangeEmpty,       // "yN" unreadable and no month serial given
  WeekRangeEmpty,        // "ZN" unreadable and no week serial given
  FirstMonthUnreadable,  // the oldest month of the window has no usable record
  FirstWeekUnreadable,
};

// Everything one redraw decides. When status is not Ok, the charts after the
// failing one are empty and the texts are not set.
struct ChartLayout {
  LayoutStatus status = LayoutStatus::Ok;
  PeriodChart month;
  PeriodChart week;
  std::string text6;
  std::string text7;  // SignalList
  std::string text8;
  std::optional<std::string> panel1;  // no value: `WeekDate` is not a date, keep the old text
  std::string panel2;
};

// The redraw for `MonthSerial` and `WeekSerial` (no value: the newest of the
// file). `weekDate` is the window's `WeekDate`; no value means the date of the
// newest week in view. Reads zhibiao.ini through store.GetIniValue.
ChartLayout computeChartLayout(core::LocalStore& store, std::optional<long> monthSerial,
                               std::optional<long> weekSerial,
                               std::optional<std::string> weekDate = std::nullopt);

// "000" + serial, last three characters: 38 gives "038", 1005 gives "005".
std::string lastThreeDigits(long serial);

const char* markKindName(MarkKind kind);

}  // namespace rongfan::trend
