#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/dates.h"

namespace rongfan::core {

// Index levels are kept as exact decimals in units of 1/10000, so that
// highs, lows and the rounding to three decimals carry no binary error.
using Level = std::int64_t;
inline constexpr Level kLevelScale = 10000;

// Open, high, low and close of one trading day, or of one month or week:
// a period is dated by its last trading day and has the first open, the
// highest high, the lowest low and the last close of its days.
struct Bar {
  Date date;
  Level open = 0;
  Level high = 0;
  Level low = 0;
  Level close = 0;

  bool operator==(const Bar&) const = default;
};
using DailyBar = Bar;
using PeriodBar = Bar;

// Bad input to the generator: a malformed CSV line (the message names the
// line), an unreadable file, or options that select no data.
class HistoryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads daily bars from CSV text with the header "date,open,high,low,close",
// dates in ascending order, values with at most four decimals. Throws
// HistoryError naming the first bad line.
std::vector<DailyBar> parseDailyCsv(std::string_view text);

// The same from a file; the message of a HistoryError starts with the path.
std::vector<DailyBar> readDailyCsv(const std::string& path);

// The calendar months from the month of `firstMonth` (its day is ignored),
// and the Monday-to-Sunday weeks from the week that contains `firstWeek`, up
// to and including `until`. Periods without a trading day get no record; the
// last period may be partial. Bars must be in ascending date order.
std::vector<PeriodBar> monthlyBars(const std::vector<DailyBar>& bars, const Date& firstMonth,
                                   const Date& until);
std::vector<PeriodBar> weeklyBars(const std::vector<DailyBar>& bars, const Date& firstWeek,
                                  const Date& until);

// RSV and LWR1 of each period, in thousandths as the file writes them, from
// the levels rounded to thousandths as the file writes them. Both are empty
// for the first 11 periods.
struct IndicatorValue {
  std::optional<std::int64_t> rsv;
  std::optional<std::int64_t> lwr1;

  bool operator==(const IndicatorValue&) const = default;
};
std::vector<IndicatorValue> computeIndicator(const std::vector<PeriodBar>& periods);

// LWR1 is truncated, not rounded, to thousandths; see history.cpp for the
// guard against binary error.
std::int64_t truncateToThousandths(double x);

// A level rounded half away from zero to three decimals, written without
// trailing zeros and without the leading zero below 1: ".213", "1104.5", "100".
std::string formatLevel(Level level);
// The same for a value already in thousandths.
std::string formatThousandths(std::int64_t thousandths);

struct MakeOptions {
  Date until;                   // cut-off date, inclusive
  Date firstMonth{1999, 1, 1};  // month 1 (the day is ignored)
  Date firstWeek{2007, 2, 2};   // any day of week 1
};

// The complete zhibiao.ini (GBK, CR LF) for the bars up to the cut-off.
// Throws HistoryError when the first month or week starts after the cut-off
// or has no trading day up to it.
std::string makeIndicatorFile(const std::vector<DailyBar>& bars, const MakeOptions& options);

// The make-data command: "--from CSV --until YYYY-M-D [--first-month YYYY-M]
// [--first-week YYYY-M-D] --out FILE" (each also as --name=value). Writes the
// file and returns 0, or writes one line to `err` and returns 2.
int runMakeData(const std::vector<std::string>& args, std::ostream& err);

}  // namespace rongfan::core
