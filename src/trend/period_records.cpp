/*
 * Parses one record's date, close and indicator fields each on its own, builds a window's points
 * by carrying every field forward from the newest record that had it, and reads back the shown
 * marks the rules placed at one point.
 */
#include "trend/period_records.h"

#include "core/indicator_file.h"
#include "core/numbers.h"

namespace rongfan::trend {

PeriodRecord parsePeriodRecord(std::string_view record) {
  PeriodRecord r;
  // The date text is kept only when it parses as a date, so an unparsable field leaves both the
  // date and its text empty.
  if (auto text = core::RecordField(record, 1)) {
    r.date = core::parseDate(*text);
    if (r.date) r.dateText = std::move(*text);
  }
  if (auto text = core::RecordField(record, 5)) {
    r.close = core::FieldNumber(*text, 5);
    if (r.close) r.closeText = std::move(*text);
  }
  if (auto text = core::RecordField(record, 7)) {
    // An empty field 7 is a readable value of its own: windowPoints carries such a record forward,
    // and WindowPoint::t then gives no value.
    if (text->empty()) {
      r.indicator = PeriodRecord::Indicator::Empty;
    } else if (const auto value = core::FieldNumber(*text, 7)) {
      r.indicator = PeriodRecord::Indicator::Value;
      r.t = core::roundHalfEven(*value);
      r.indicatorText = std::move(*text);
    }
  }
  return r;
}

bool windowPoints(const PeriodRecord* records, std::size_t count, long firstSerial,
                  std::vector<WindowPoint>& points, std::vector<RuleInput>& inputs) {
  points.resize(count);
  inputs.resize(count);
  WindowPoint carried;
  for (std::size_t k = 0; k < count; ++k) {
    const PeriodRecord& r = records[k];
    if (r.date) carried.date = &r;
    if (r.close) carried.close = &r;
    if (r.indicator != PeriodRecord::Indicator::Unreadable) carried.indicator = &r;
    // Only point 0 can fail: once it has all three pointers, every later point inherits them, so
    // carried.date is never null below.
    if (k == 0 && (!carried.date || !carried.close || !carried.indicator)) return false;
    points[k] = carried;
    // The serial counts up from the oldest record: with firstSerial 100, point 3 gets serial 103.
    inputs[k] = RuleInput{static_cast<double>(firstSerial + static_cast<long>(k)),
                          carried.date->date, carried.t()};
  }
  return true;
}

PointMarks marksAt(const RuleRun& run, int k) {
  PointMarks m;
  for (const MarkPlacement& p : run.marks) {
    // Marks placed after the slots ran out stay in run.marks with shown false and are skipped
    // here.
    if (p.k != k || !p.shown) continue;
    switch (p.kind) {
      case MarkKind::Attention:
        m.attention = true;
        break;
      case MarkKind::Bull:
        m.bull = true;
        break;
      case MarkKind::Buy:
        m.buy = true;
        break;
    }
  }
  return m;
}

}  // namespace rongfan::trend
