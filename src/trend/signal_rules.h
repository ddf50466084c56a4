#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dates.h"

namespace rongfan::trend {

// Windows colour values (0x00BBGGRR) of the dots and marks.
inline constexpr int Blue = 0xFF0000;
inline constexpr int Red = 0xFF;
inline constexpr int Yellow = 0xFFFF;

inline constexpr int MonthlyMarkSlots = 18;
inline constexpr int WeeklyMarkSlots = 10;

// One point of a window as the rules see it.
struct RuleInput {
  double serial = 0;
  std::optional<core::Date> date;
  // The indicator rounded to a whole number; no value when the record's
  // indicator field is empty: such a point takes part in no rule.
  std::optional<double> t;
};

struct RuleOutput {
  int indexColour = Blue;
  int indicatorColour = Blue;
  // `Vigor` and `LastChangeSerial` right after the point's vigor rules.
  double vigor = 1;
  double lastChangeSerial = 0;
};

enum class MarkKind { Attention, Bull, Buy };

struct MarkPlacement {
  int k = 0;
  MarkKind kind = MarkKind::Attention;
  int slot = 0;        // counter value when the mark was placed
  bool shown = false;  // false once the slots are used up
};

struct RuleRun {
  std::vector<RuleOutput> points;  // final colours, after the marks
  std::vector<MarkPlacement> marks;
  std::string signalList;  // monthly run only: "#200810#20122..."
};

// The monthly run over a window (point 0 first): vigor rules, red and yellow
// signals, `SignalList`, then attention and bull marks.
RuleRun runMonthlyRules(const std::vector<RuleInput>& window);

// The weekly run; `signalList` is the monthly run's list of the same redraw.
RuleRun runWeeklyRules(const std::vector<RuleInput>& window, std::string_view signalList);

// "年" + "月" as the rules write them: 2008 and 10 give "200810", 2012 and 2 "20122".
std::string yearMonthText(const core::Date& d);

}  // namespace rongfan::trend
