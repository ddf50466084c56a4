#pragma once

// The records of zhibiao.ini as the charts and the signal rules take them,
// cut apart from the reading, so that one redraw (131 records read through
// GetIniValue) and the track record (every record parsed once, then one
// window after another) place their points and judge them with the same code.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dates.h"
#include "trend/signal_rules.h"

namespace rongfan::trend {

inline constexpr int WindowPoints = 131;

// One record, each field read on its own. A field that is missing or cannot
// be read has no value; an empty indicator field ("6: 7: 8:") is a value of
// its own: the point takes part in no rule.
struct PeriodRecord {
  enum class Indicator : unsigned char { Unreadable, Empty, Value };

  std::optional<core::Date> date;  // field 1
  std::string dateText;
  std::optional<double> close;  // field 5
  std::string closeText;
  Indicator indicator = Indicator::Unreadable;  // field 7
  double t = 0;                                 // field 7 rounded (Indicator::Value)
  std::string indicatorText;
};

PeriodRecord parsePeriodRecord(std::string_view record);

// Point k of a window: each field comes from the newest record at or before
// k that has it, so a bad record keeps what the previous point had.
struct WindowPoint {
  const PeriodRecord* date = nullptr;
  const PeriodRecord* close = nullptr;
  const PeriodRecord* indicator = nullptr;

  std::optional<double> t() const {
    return indicator->indicator == PeriodRecord::Indicator::Value ? std::optional(indicator->t)
                                                                  : std::nullopt;
  }
};

// The points and the rules' inputs of the window whose oldest record is
// records[0] with serial `firstSerial` (records.size() points). False when the
// oldest record lacks a field: the window cannot be drawn. The vectors are
// reused, so that walking many windows allocates nothing.
bool windowPoints(const PeriodRecord* records, std::size_t count, long firstSerial,
                  std::vector<WindowPoint>& points, std::vector<RuleInput>& inputs);

// Which marks the rules placed, and showed, at point k.
struct PointMarks {
  bool attention = false;
  bool bull = false;
  bool buy = false;
};
PointMarks marksAt(const RuleRun& run, int k);

}  // namespace rongfan::trend
