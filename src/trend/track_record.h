#pragma once

// The track record of the chart's signals: for every month and week from the
// 131st of zhibiao.ini on, the rules are run on the window that ends there,
// exactly as the main window would have drawn it on the day that period
// closed, and the marks at its newest point are that period's signals. Each
// signal is then measured by what the index did afterwards, beside the same
// figures for every period (the baseline).
//
// The file is read once; the windows are walked on plain arrays with the
// redraw's own rules (trend/period_records.h), not through 2,000 redraws.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/data_file.h"
#include "core/dates.h"
#include "trend/period_records.h"

namespace rongfan::trend {

enum class Resolution { Month, Week };
enum class SignalKind { Attention, Bull, Buy };

// Forward returns are taken after these many periods; the drawdown and the
// distance from the bottom look this many periods ahead (and back).
inline constexpr std::array<int, 5> MonthHorizons = {1, 3, 6, 12, 24};
inline constexpr std::array<int, 5> WeekHorizons = {4, 13, 26, 52, 104};
inline constexpr int MonthSpan = 12;
inline constexpr int WeekSpan = 52;
inline constexpr std::size_t YearHorizon = 3;  // index of the 12-month (52-week) return

// Outcome of buying at a period's close. Every figure is a ratio minus 1
// (0.25 is +25 %); no value when it needs a period beyond the file or a
// close the file lacks. The file's newest record is the period still in
// progress: no figure ends on it.
struct Outcome {
  std::array<std::optional<double>, 5> forward;
  // Lowest close of the next 12 months (52 weeks) over the close.
  std::optional<double> drawdown;
  // The close over the lowest close of the 12 months (52 weeks) before and
  // after it, this period included: 0 means it was the bottom.
  std::optional<double> fromBottom;
};

struct TrackPeriod {
  long serial = 0;
  std::optional<core::Date> date;  // the record's own fields
  std::string dateText;
  std::optional<double> close;
  // The window ending here could be drawn (for a week: together with its
  // month window); only judged periods can carry a signal.
  bool judged = false;
  PointMarks marks;      // the marks at the window's newest point: its signals
  long monthSerial = 0;  // weeks: the month window it was judged with (0: none)
  Outcome outcome;
};

// Consecutive periods with the same signal, dated by the first.
struct Episode {
  SignalKind kind = SignalKind::Attention;
  long firstSerial = 0;
  long lastSerial = 0;
  std::optional<core::Date> date;
  std::string dateText;
  std::optional<double> close;
  long monthSerial = 0;  // buy signals: the month window of the first week
  Outcome outcome;       // from the close of the first period

  Resolution resolution() const {
    return kind == SignalKind::Buy ? Resolution::Week : Resolution::Month;
  }
  long periods() const { return lastSerial - firstSerial + 1; }
};

struct FigureSummary {
  int count = 0;  // periods or episodes that have the figure
  std::optional<double> median;
  std::optional<double> positiveShare;  // share of values above 0
};

// One signal kind, or the baseline of a resolution (no kind).
struct KindSummary {
  std::optional<SignalKind> kind;
  Resolution resolution = Resolution::Month;
  int entries = 0;  // episodes, or periods for the baseline
  std::array<FigureSummary, 5> forward;
  FigureSummary drawdown;
  FigureSummary fromBottom;
};

enum class TrackStatus { Ok, Unreadable, MonthRangeEmpty, WeekRangeEmpty, RangeTooLarge };

struct TrackRecord {
  TrackStatus status = TrackStatus::Ok;
  std::optional<core::FileError> error;  // Unreadable: why
  std::string riqi;
  long firstMonth = 0, lastMonth = -1;
  long firstWeek = 0, lastWeek = -1;
  std::vector<TrackPeriod> months;  // every record of the file, oldest first
  std::vector<TrackPeriod> weeks;
  // From the 131st period on: periods whose window cannot be drawn (a week
  // whose month window would start before the file's first month, or whose
  // oldest record is unreadable). They carry no signal.
  int unjudgedMonths = 0;
  int unjudgedWeeks = 0;
  std::vector<Episode> episodes;       // by date
  std::vector<KindSummary> summaries;  // attention, bull, buy, month and week baseline

  // The period of a resolution by serial; null outside the file.
  const TrackPeriod* period(Resolution r, long serial) const;
};

// Reads the ranges and every record of the indicator file at `path` (as
// GetIniValue reads them, without writing anything back) and computes the
// track record.
TrackRecord computeTrackRecord(const std::string& path);

// The week serial that shows a period in the main window: a week itself, or
// for a month the last week dated in it (the main window's month follows the
// week's date). No value when no week can be drawn there.
std::optional<long> weekShowing(const TrackRecord& record, Resolution resolution, long serial);

const char* signalKindName(SignalKind kind);        // "attention", "bull", "buy"
const char* resolutionName(Resolution resolution);  // "month", "week"
const char* trackStatusText(TrackStatus status);

}  // namespace rongfan::trend
