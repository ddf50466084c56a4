/*
 * Lays out the monthly and weekly chart pairs into a ChartLayout. layOutPeriod reads a window of
 * WindowPoints records ending at the given or stored newest serial. It makes a first pass for
 * closes, scale range and horizontal positions, runs the period's rules, then makes a second pass
 * for vertical positions, colours and tooltips. It then adds segments, marks and gridlines.
 * computeChartLayout lays out months first, because their signal list feeds the weekly rules, and
 * builds the summary texts from the newest points. A failing pair returns early with its status
 * set.
 */
#include "trend/chart_layout.h"

#include <initializer_list>
#include <string_view>

#include "core/indicator_file.h"
#include "core/ini_store.h"
#include "core/numbers.h"
#include "trend/period_records.h"

namespace rongfan::trend {
namespace {

using core::formatDouble;
using core::roundHalfEven;

// What differs between the monthly and the weekly chart pair.
struct PeriodKind {
  const char* section;
  const char* rangeKey;
  const char* recordPrefix;
  int cursorX;
  int step;          // twips per period
  int scaleAbove;    // points with d > scaleAbove set max and min
  const char* name;  // "月线" / "周线"
  // When true, the indicator tooltip shows the serial's last three digits, as the close tooltip
  // does; otherwise it shows the full serial.
  bool threeDigitIndicatorSerial;
  LayoutStatus rangeEmpty;
  LayoutStatus firstUnreadable;
};

// Months step 50 twips per period and weeks 100, so the weekly window spans twice the width.
const PeriodKind Monthly{"yue",
                         "yN",
                         "y",
                         MonthCursorX,
                         50,
                         -89,
                         "月线",
                         true,
                         LayoutStatus::MonthRangeEmpty,
                         LayoutStatus::FirstMonthUnreadable};
const PeriodKind Weekly{"zhou",
                        "ZN",
                        "Z",
                        WeekCursorX,
                        100,
                        -101,
                        "周线",
                        false,
                        LayoutStatus::WeekRangeEmpty,
                        LayoutStatus::FirstWeekUnreadable};

// Joins the parts with one allocation; tooltips are built 262 times a redraw.
std::string concat(std::initializer_list<std::string_view> parts) {
  std::size_t size = 0;
  for (std::string_view part : parts) size += part.size();
  std::string out;
  out.reserve(size);
  for (std::string_view part : parts) out += part;
  return out;
}

// Line positions are single-precision on the original platform: 938.5, not
// 938.4999999999999.
double lineY(double y) { return static_cast<double>(static_cast<float>(y)); }

int wholeTwips(double y) { return static_cast<int>(roundHalfEven(y)); }

// Maps an indicator level from 0 to 100 onto the frame: level 100 lands at y 100 and level 0 at
// IndicatorFrameHeight. With a height of 2100, level 70 gives 0.3 * 2000 + 100 = 700.
double levelY(double level) {
  return lineY((100 - level) / 100 * (IndicatorFrameHeight - 100) + 100);
}

// Level lines start at x 100 and run to the given x2, which callers set to the pane's cursor x.
ChartLine levelLine(double level, int colour, double x2) {
  return ChartLine{level, levelY(level), 100, x2, colour, true};
}

// Reads and lays out one chart pair; false (with `status`) when it cannot.
bool layOutPeriod(core::LocalStore& store, const PeriodKind& kind, std::optional<long> serial,
                  std::string_view signalList, PeriodChart& chart, RuleRun& run,
                  LayoutStatus& status) {
  // With no serial given, the newest serial is the last one of the stored range; if the range
  // cannot be read, the pane fails with its empty-range status.
  if (!serial) {
    const auto range = core::ReadSerialRange(store, kind.section, kind.rangeKey);
    serial = range ? core::parseSerial(range->last) : std::nullopt;
    if (!serial) {
      status = kind.rangeEmpty;
      return false;
    }
  }
  const long n = *serial;
  // The window ends at n and holds WindowPoints serials; with 100 points ending at 500, the oldest
  // serial is 401.
  const long s = n - (WindowPoints - 1);
  chart.newest = n;
  chart.oldest = s;
  chart.cursorX = kind.cursorX;
  chart.points.resize(WindowPoints);

  // First pass: fields, scale range, horizontal positions, tooltips. The
  // records are read as GetIniValue reads them, from the one file a redraw
  // uses; a window whose oldest record is unusable is not read further.
  const std::string path = store.IniFilePath();
  auto read = [&](long i) {
    return parsePeriodRecord(
        store.cache.getValue(path, kind.section, core::RecordKey(kind.recordPrefix, i), ""));
  };
  std::vector<PeriodRecord> records(WindowPoints);
  std::vector<WindowPoint> window;
  std::vector<RuleInput> inputs;
  // Only the oldest record is read at first. If no point can be built from it, the pane fails with
  // its points cleared and the other records are never read.
  records[0] = read(s);
  if (!windowPoints(records.data(), 1, s, window, inputs)) {
    status = kind.firstUnreadable;
    chart.points.clear();
    return false;
  }
  for (int k = 1; k < WindowPoints; ++k) records[k] = read(s + k);
  // Rebuilds window and inputs from all the records read.
  windowPoints(records.data(), records.size(), s, window, inputs);
  for (int k = 0; k < WindowPoints; ++k) {
    const long i = s + k;
    // d is the offset from the newest point: 0 for the newest, negative before it.
    const long d = i - n;
    const WindowPoint& w = window[k];
    const double close = *w.close->close;
    // Only points with d above scaleAbove set the scale: -89 keeps the newest 89 months and -101
    // the newest 101 weeks.
    if (d > kind.scaleAbove) {
      if (close > chart.max) chart.max = close;
      if (roundHalfEven(close) < chart.min) chart.min = close;
    }
    ChartPoint& p = chart.points[k];
    p.k = k;
    p.serial = i;
    p.date = w.date->dateText;
    p.close = close;
    p.closeText = w.close->closeText;
    p.indicator = w.indicator->indicatorText;
    p.t = w.t();
    // The newest dot starts 50 left of the cursor, and each step back moves it one step further
    // left; a monthly point 10 periods back sits 500 twips further left.
    p.left = static_cast<int>(kind.cursorX + kind.step * d - 50);
    // The dot holds the rounded close as its position until the second pass.
    p.closeTop = wholeTwips(close);
    p.indicatorShown = p.t.has_value();
  }

  // The pair is told apart by the object's address, so only Monthly selects the monthly rules; the
  // weekly rules also take the signal list.
  run = &kind == &Monthly ? runMonthlyRules(inputs) : runWeeklyRules(inputs, signalList);

  // Second pass: vertical positions, polylines, tooltips with the rule state.
  chart.scaled = chart.max != chart.min;
  for (int k = 0; k < WindowPoints; ++k) {
    ChartPoint& p = chart.points[k];
    const RuleOutput& r = run.points[k];
    p.indexColour = r.indexColour;
    p.indicatorColour = r.indicatorColour;
    p.vigor = r.vigor;
    p.lastChangeSerial = r.lastChangeSerial;
    const double c = roundHalfEven(p.close);
    if (chart.scaled) {
      // max maps to y 400 and min to CloseFrameHeight - 200; the -50 turns the centre into the dot
      // box's top. With max 3500, min 2500 and a close of 3000, the centre falls halfway between.
      p.closeTop = wholeTwips((chart.max - c) / (chart.max - chart.min) * (CloseFrameHeight - 600) +
                              400 - 50);
    }
    const double t = p.t.value_or(0);
    // A point without an indicator is placed as if at 0, at the frame's bottom; it is not drawn,
    // since indicatorShown is false.
    p.indicatorTop = wholeTwips((100 - t) / 100 * (IndicatorFrameHeight - 100) + 100 - 50);

    const std::string serialText = lastThreeDigits(p.serial);
    p.closeTooltip = concat({"N0.", serialText, "；上证:", formatDouble(c), "；", kind.name,
                             "指标：", p.indicator, "(", p.date, ")"});
    p.indicatorTooltip =
        concat({"No.", kind.threeDigitIndicatorSerial ? serialText : std::to_string(p.serial), "；",
                kind.name, "指标：", p.t ? formatDouble(*p.t) : std::string(), "；", kind.name,
                "元气：", formatDouble(p.vigor), "(", formatDouble(p.lastChangeSerial), "更新)"});
  }

  // Segment k joins the centres of dots k-1 and k, which are left and top plus 50; segment 0 keeps
  // its default value. An indicator segment is shown only when both ends have an indicator.
  chart.closeSegments.resize(WindowPoints);
  chart.indicatorSegments.resize(WindowPoints);
  for (int k = 1; k < WindowPoints; ++k) {
    const ChartPoint& a = chart.points[k - 1];
    const ChartPoint& b = chart.points[k];
    chart.closeSegments[k] = {a.left + 50, a.closeTop + 50, b.left + 50, b.closeTop + 50, true};
    chart.indicatorSegments[k] = {a.left + 50, a.indicatorTop + 50, b.left + 50,
                                  b.indicatorTop + 50, a.indicatorShown && b.indicatorShown};
  }

  // Marks are placed from the dot positions after the second pass, so they follow the scaled
  // close.
  for (const MarkPlacement& m : run.marks) {
    const ChartPoint& p = chart.points[m.k];
    ChartMark mark;
    mark.slot = m.slot;
    mark.k = m.k;
    mark.serial = p.serial;
    mark.kind = m.kind;
    mark.tooltip = std::to_string(m.slot) + ":" + std::to_string(p.serial);
    mark.shown = m.shown;
    switch (m.kind) {
      case MarkKind::Attention:  // the attention label carries its tooltip, not a caption
        mark.left = p.left - 310;
        mark.top = p.closeTop - 240;
        mark.colour = Red;
        break;
      case MarkKind::Bull:
        mark.left = p.left - 310;
        mark.top = p.closeTop + 100;
        mark.caption = "牛↑";
        mark.colour = Yellow;
        break;
      case MarkKind::Buy:
        mark.left = p.left - 1000;
        mark.top = p.closeTop - 500;
        mark.caption = "黄点坚决买入";
        mark.colour = Yellow;
        break;
    }
    chart.marks.push_back(std::move(mark));
  }

  // Four fixed close levels; without scaling, their y stays empty. In both pairs they run to
  // WeekCursorX.
  static const double gridCloses[] = {2000, 2500, 3000, 3500};
  static const int gridColours[] = {0xFF00FF, 0xFF50FF, 0xFF00FF, 0xFF50FF};
  for (int g = 0; g < 4; ++g) {
    ChartLine line{gridCloses[g], std::nullopt, 100, WeekCursorX, gridColours[g], true};
    if (chart.scaled) {
      // The same mapping as the dots but without the -50, so the line passes through the centres
      // of dots with an equal close.
      line.y = lineY(
          (chart.max - gridCloses[g]) / (chart.max - chart.min) * (CloseFrameHeight - 600) + 400);
    }
    chart.gridlines.push_back(line);
  }
  return true;
}

}  // namespace

// Pads with zeros and keeps the last three characters: 7 gives 007 and 1234 gives 234.
std::string lastThreeDigits(long serial) {
  const std::string s = "000" + std::to_string(serial);
  return s.substr(s.size() - 3);
}

const char* markKindName(MarkKind kind) {
  switch (kind) {
    case MarkKind::Attention:
      return "attention";
    case MarkKind::Bull:
      return "bull";
    case MarkKind::Buy:
      return "buy";
  }
  return "";
}

ChartLayout computeChartLayout(core::LocalStore& store, std::optional<long> monthSerial,
                               std::optional<long> weekSerial,
                               std::optional<std::string> weekDate) {
  // The base name is set before this redraw makes any read.
  store.IniBaseName = "zhibiao";
  // One redraw runs to its end: the file is checked against the disk once.
  core::IniCache::Batch batch(store.cache);
  ChartLayout out;
  RuleRun monthRun;
  // The monthly pair must succeed first; on failure, out holds the status and an empty week.
  if (!layOutPeriod(store, Monthly, monthSerial, {}, out.month, monthRun, out.status)) return out;
  out.month.levelLines = {levelLine(70, 0xFF, MonthCursorX), levelLine(10, 0xFF00, MonthCursorX),
                          levelLine(85, 0xFF5050, MonthCursorX)};
  // Built before the week is laid out, from the newest month's indicator text.
  const std::string monthText8 = "月指标" + core::leftChars(out.month.points.back().indicator, 5);
  // The monthly signal list becomes text7 and is passed on to the weekly rules.
  out.text7 = monthRun.signalList;

  RuleRun weekRun;
  if (!layOutPeriod(store, Weekly, weekSerial, out.text7, out.week, weekRun, out.status)) {
    return out;
  }
  out.week.levelLines = {levelLine(85, 0xFF, WeekCursorX), levelLine(25, 0x50FFFF, WeekCursorX),
                         levelLine(10, 0xFF00, WeekCursorX), levelLine(70, 0xFF5050, WeekCursorX)};

  const ChartPoint& newestWeek = out.week.points.back();
  out.text6 = newestWeek.closeTooltip;
  out.text8 = "上证指数" + core::leftChars(newestWeek.closeText, 7) + "; " + monthText8 +
              "; 周指标" + core::leftChars(newestWeek.indicator, 5);
  // A given weekDate replaces the newest week's date; a date that cannot be parsed leaves panel1
  // empty.
  const std::string shownDate = weekDate.value_or(newestWeek.date);
  if (const auto d = core::parseDate(shownDate)) {
    out.panel1 = "最新收盘：" + shownDate + "(" + core::chineseWeekdayName(*d) + ")";
  }
  // The second panel repeats the summary line.
  out.panel2 = out.text8;
  return out;
}

}  // namespace rongfan::trend
