/*
 * Turns a ChartLayout into the JSON object that the command-line tool prints: an object for each
 * period chart with its range, scale, points, marks, gridlines and level lines, plus the text
 * fields and the panels. Empty optional numbers and an empty first panel become JSON null instead
 * of being left out, so every key is always present.
 */
#include "trend/chart_json.h"

namespace rongfan::trend {
namespace {

using nlohmann::json;

// An empty optional becomes null; for example, a gridline with no y yet gives "y": null.
json optionalNumber(const std::optional<double>& v) { return v ? json(*v) : json(nullptr); }

json lineToJson(const ChartLine& l) {
  return {{"value", l.value}, {"y", optionalNumber(l.y)}, {"x1", l.x1},
          {"x2", l.x2},       {"colour", l.colour},       {"visible", l.visible}};
}

json periodToJson(const PeriodChart& c) {
  json points = json::array();
  for (const ChartPoint& p : c.points) {
    // The key names are fixed output: the colour members appear as indexColor and indicatorColor.
    // closeText and the chart segments are not written.
    points.push_back({{"k", p.k},
                      {"serial", p.serial},
                      {"date", p.date},
                      {"close", p.close},
                      {"indicator", p.indicator},
                      {"t", optionalNumber(p.t)},
                      {"left", p.left},
                      {"closeTop", p.closeTop},
                      {"indicatorTop", p.indicatorTop},
                      {"indicatorShown", p.indicatorShown},
                      {"indexColor", p.indexColour},
                      {"indicatorColor", p.indicatorColour},
                      {"vigor", p.vigor},
                      {"lastChangeSerial", p.lastChangeSerial},
                      {"closeTooltip", p.closeTooltip},
                      {"indicatorTooltip", p.indicatorTooltip}});
  }
  json marks = json::array();
  for (const ChartMark& m : c.marks) {
    marks.push_back({{"slot", m.slot},
                     {"k", m.k},
                     {"serial", m.serial},
                     {"kind", markKindName(m.kind)},
                     {"left", m.left},
                     {"top", m.top},
                     {"caption", m.caption},
                     {"tooltip", m.tooltip},
                     {"colour", m.colour},
                     {"shown", m.shown}});
  }
  json grid = json::array();
  for (const ChartLine& l : c.gridlines) grid.push_back(lineToJson(l));
  json levels = json::array();
  for (const ChartLine& l : c.levelLines) levels.push_back(lineToJson(l));
  return {{"newest", c.newest}, {"oldest", c.oldest},   {"max", c.max},     {"min", c.min},
          {"scaled", c.scaled}, {"cursorX", c.cursorX}, {"points", points}, {"marks", marks},
          {"gridlines", grid},  {"levelLines", levels}};
}

}  // namespace

// Maps each status to the message text; the final return is reached only for a value outside the
// listed ones.
const char* layoutStatusText(LayoutStatus status) {
  switch (status) {
    case LayoutStatus::Ok:
      return "ok";
    case LayoutStatus::MonthRangeEmpty:
      return "zhibiao.ini holds no readable month range (yue/yn)";
    case LayoutStatus::WeekRangeEmpty:
      return "zhibiao.ini holds no readable week range (zhou/zn)";
    case LayoutStatus::FirstMonthUnreadable:
      return "the oldest month of the window has no readable record";
    case LayoutStatus::FirstWeekUnreadable:
      return "the oldest week of the window has no readable record";
  }
  return "";
}

nlohmann::json chartLayoutToJson(const ChartLayout& layout) {
  // The layout's status is not part of this object.
  return {{"month", periodToJson(layout.month)},
          {"week", periodToJson(layout.week)},
          {"text6", layout.text6},
          {"text7", layout.text7},
          {"text8", layout.text8},
          {"panel1", layout.panel1 ? json(*layout.panel1) : json(nullptr)},
          {"panel2", layout.panel2}};
}

}  // namespace rongfan::trend
