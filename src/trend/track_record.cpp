/*
 * Reads the data file once and replays the redraw's rules for every month and week that has a full
 * window of WindowPoints records ending at it, keeping the marks each period's newest point gets.
 * Months are judged first, since each week is judged with the signal list of the month that holds
 * its date. Every period then gets its forward returns, drawdown and rise from the bottom; runs of
 * consecutive marked periods become episodes sorted by date, and each kind and each resolution
 * gets a summary of counts, positive shares and medians. period and weekShowing find periods by
 * serial afterwards.
 */
#include "trend/track_record.h"

#include <algorithm>
#include <unordered_map>

#include "core/data_file.h"
#include "core/indicator_file.h"
#include "core/ini_store.h"

namespace rongfan::trend {
namespace {

// Far more periods than any history holds (a thousand years of weeks); a
// range beyond it is damage, not data.
constexpr long MaxPeriods = 60000;

struct Series {
  long first = 0;
  std::vector<PeriodRecord> records;
};

std::optional<core::SerialRange> rangeOf(const core::IniText& ini, std::string_view section,
                                         std::string_view key) {
  const std::string value = ini.value(section, key);
  // The range is split at the first "to": "12to345" gives "12" and "345"; a value without "to" is
  // no range.
  const auto to = value.find("to");
  if (to == std::string::npos) return std::nullopt;
  return core::SerialRange{value.substr(0, to), value.substr(to + 2)};
}

// The records of a section, read once. The chart's keys ("yN"/"y",
// "ZN"/"Z"); a record the file lacks is parsed as an empty one, which the
// windows treat as the redraw does (the previous point's values).
std::optional<Series> readSeries(const core::IniText& ini, std::string_view section,
                                 std::string_view rangeKey, std::string_view prefix,
                                 TrackStatus& status, TrackStatus emptyStatus) {
  const auto range = rangeOf(ini, section, rangeKey);
  const auto first = range ? core::parseSerial(range->first) : std::nullopt;
  const auto last = range ? core::parseSerial(range->last) : std::nullopt;
  // A missing range or an unparsable serial sets the caller's status for this section.
  if (!first || !last) {
    status = emptyStatus;
    return std::nullopt;
  }
  Series s;
  s.first = *first;
  // A reversed range is no error: the series has no records, and nothing in it is judged later.
  if (*last < *first) return s;
  // first 1 and last 60000 still pass, giving 60000 records; one more is refused.
  if (*last - *first >= MaxPeriods) {
    status = TrackStatus::RangeTooLarge;
    return std::nullopt;
  }
  s.records.reserve(static_cast<std::size_t>(*last - *first + 1));
  for (long i = *first; i <= *last; ++i) {
    // Each serial is looked up by its own key, so a gap in the file gives an empty record there,
    // not a shifted series.
    s.records.push_back(parsePeriodRecord(ini.value(section, core::RecordKey(prefix, i))));
  }
  return s;
}

std::vector<TrackPeriod> periodsOf(const Series& s) {
  std::vector<TrackPeriod> out(s.records.size());
  for (std::size_t x = 0; x < out.size(); ++x) {
    const PeriodRecord& r = s.records[x];
    // A period's serial is the range start plus its index, which TrackRecord::period reverses.
    out[x].serial = s.first + static_cast<long>(x);
    out[x].date = r.date;
    out[x].dateText = r.dateText;
    out[x].close = r.close;
  }
  return out;
}

// Every figure of every period; a figure that needs a close the file does not
// have (beyond its end, or an unreadable one) has no value. The newest record
// is the period in progress (the next update replaces it), so no figure ends
// on it: a figure once shown never changes when the file grows.
void measureOutcomes(std::vector<TrackPeriod>& periods, const std::array<int, 5>& horizons,
                     int span) {
  // n is the index of the newest record, which no figure may end on.
  const long n = static_cast<long>(periods.size()) - 1;
  const auto close = [&](long x) { return periods[static_cast<std::size_t>(x)].close; };
  // Lowest close of [from, to]; no value when one of them is missing.
  const auto lowest = [&](long from, long to) -> std::optional<double> {
    // A span that runs off the start, or reaches the newest record, has no lowest close.
    if (from < 0 || to >= n) return std::nullopt;
    double low = 0;
    for (long x = from; x <= to; ++x) {
      const auto c = close(x);
      if (!c) return std::nullopt;
      if (x == from || *c < low) low = *c;
    }
    return low;
  };
  for (long x = 0; x < n + 1; ++x) {
    TrackPeriod& p = periods[static_cast<std::size_t>(x)];
    // A missing or non-positive close gets no figures, which keeps the divisions below from
    // dividing by zero.
    if (!p.close || *p.close <= 0) continue;
    const double c = *p.close;
    for (std::size_t h = 0; h < horizons.size(); ++h) {
      const long later = x + horizons[h];
      // With a horizon of 4 at index 10, the close at 14 is used only when 14 is below n and
      // readable.
      if (later < n && close(later)) p.outcome.forward[h] = *close(later) / c - 1;
    }
    // The drawdown is the lowest close of the next span periods against this one: close 10 and
    // lowest 8 give -0.2.
    if (const auto low = lowest(x + 1, x + span)) p.outcome.drawdown = *low / c - 1;
    // The lowest close here spans both sides and includes the period itself, so the figure is
    // never negative: close 12 over a low of 10 gives 0.2.
    if (const auto low = lowest(x - span, x + span); low && *low > 0) {
      p.outcome.fromBottom = c / *low - 1;
    }
  }
}

// Months counted without gaps: December 2008 and January 2009 give keys one apart, and each
// year-month gets its own key.
long monthKey(const core::Date& d) { return 12L * d.year + d.month; }

void addEpisodes(const std::vector<TrackPeriod>& periods, SignalKind kind, bool PointMarks::*flag,
                 std::vector<Episode>& out) {
  // open means the previous period began or continued an episode; an unjudged or unmarked period
  // ends it, and a marked one after it starts a new one.
  bool open = false;
  for (const TrackPeriod& p : periods) {
    if (!p.judged || !(p.marks.*flag)) {
      open = false;
      continue;
    }
    if (open) {
      // A continuing episode only moves its last serial; it keeps the first period's date, close,
      // month and outcome.
      out.back().lastSerial = p.serial;
      continue;
    }
    open = true;
    out.push_back(
        Episode{kind, p.serial, p.serial, p.date, p.dateText, p.close, p.monthSerial, p.outcome});
  }
}

std::optional<double> median(std::vector<double> v) {
  if (v.empty()) return std::nullopt;
  const std::size_t mid = v.size() / 2;
  // After nth_element, no value before mid is greater than v[mid], so the largest of them is the
  // lower middle: {4, 1, 3, 2} gives 3 and 2, median 2.5.
  std::nth_element(v.begin(), v.begin() + static_cast<long>(mid), v.end());
  const double upper = v[mid];
  if (v.size() % 2 == 1) return upper;
  const double lower = *std::max_element(v.begin(), v.begin() + static_cast<long>(mid));
  return (lower + upper) / 2;
}

template <class Get>
FigureSummary summarise(const std::vector<const Outcome*>& outcomes, Get get) {
  std::vector<double> values;
  int positive = 0;
  for (const Outcome* o : outcomes) {
    // Entries without this figure are not counted, so count can be below the summary's entries.
    if (const std::optional<double> v = get(*o)) {
      values.push_back(*v);
      if (*v > 0) ++positive;
    }
  }
  FigureSummary f;
  f.count = static_cast<int>(values.size());
  // With no figures the positive share keeps its default.
  if (f.count > 0) f.positiveShare = static_cast<double>(positive) / f.count;
  f.median = median(std::move(values));
  return f;
}

KindSummary summaryOf(std::optional<SignalKind> kind, Resolution resolution,
                      const std::vector<const Outcome*>& outcomes) {
  KindSummary s;
  s.kind = kind;
  s.resolution = resolution;
  s.entries = static_cast<int>(outcomes.size());
  for (std::size_t h = 0; h < s.forward.size(); ++h) {
    s.forward[h] = summarise(outcomes, [h](const Outcome& o) { return o.forward[h]; });
  }
  s.drawdown = summarise(outcomes, [](const Outcome& o) { return o.drawdown; });
  s.fromBottom = summarise(outcomes, [](const Outcome& o) { return o.fromBottom; });
  return s;
}

}  // namespace

const TrackPeriod* TrackRecord::period(Resolution r, long serial) const {
  const auto& periods = r == Resolution::Month ? months : weeks;
  const long first = r == Resolution::Month ? firstMonth : firstWeek;
  // The index comes from the serial minus the first serial of that resolution; serials outside the
  // series give null.
  const long x = serial - first;
  if (x < 0 || x >= static_cast<long>(periods.size())) return nullptr;
  return &periods[static_cast<std::size_t>(x)];
}

TrackRecord computeTrackRecord(const std::string& path) {
  TrackRecord out;
  core::ReadResult read = core::readDataFile(path);
  // An unreadable file sets only the status and the error; the ranges and periods stay empty.
  if (read.error) {
    out.status = TrackStatus::Unreadable;
    out.error = std::move(read.error);
    return out;
  }
  // The whole file at once, read as GetIniValue reads it; nothing is written
  // back, so a damaged file does not gain an empty key per missing record.
  const core::IniText ini(read.bytes ? std::move(*read.bytes) : std::string());
  const auto months = readSeries(ini, "yue", "yN", "y", out.status, TrackStatus::MonthRangeEmpty);
  // readSeries has set the status; a month failure returns before the weeks are read.
  if (!months) return out;
  const auto weeks = readSeries(ini, "zhou", "ZN", "Z", out.status, TrackStatus::WeekRangeEmpty);
  if (!weeks) return out;
  out.riqi = ini.value("yue", "riqi");
  out.firstMonth = months->first;
  // Taken from the record count, so a reversed range gives a last serial one below the first.
  out.lastMonth = months->first + static_cast<long>(months->records.size()) - 1;
  out.firstWeek = weeks->first;
  out.lastWeek = weeks->first + static_cast<long>(weeks->records.size()) - 1;
  out.months = periodsOf(*months);
  out.weeks = periodsOf(*weeks);

  std::vector<WindowPoint> points;
  std::vector<RuleInput> inputs;
  // The newest point of a window is index 130, the point whose marks the chart's right edge shows.
  constexpr int Newest = WindowPoints - 1;

  // Months: each window alone. Its signal list is what the weeks of that
  // month are judged with.
  std::vector<std::string> signalLists(out.months.size());
  // When two month records share a year and month, the later serial wins.
  std::unordered_map<long, long> monthOfKey;  // year and month -> serial
  for (std::size_t x = 0; x < out.months.size(); ++x) {
    if (out.months[x].date) monthOfKey[monthKey(*out.months[x].date)] = out.months[x].serial;
    // The first 130 months have no full window: they are not judged and not counted as unjudged.
    if (x < static_cast<std::size_t>(Newest)) continue;
    TrackPeriod& p = out.months[x];
    const std::size_t oldest = x - Newest;
    // The window runs from record x - 130 to x, and its first serial is this period's serial less
    // 130.
    if (!windowPoints(&months->records[oldest], WindowPoints, p.serial - Newest, points, inputs)) {
      ++out.unjudgedMonths;
      continue;
    }
    RuleRun run = runMonthlyRules(inputs);
    p.judged = true;
    p.marks = marksAt(run, Newest);
    // The signal list is kept by month index, for the weeks paired with this month below.
    signalLists[x] = std::move(run.signalList);
  }

  // Weeks: with the window of the month that holds the week's date, that
  // month taken as its final record has it, as the main window pairs them.
  for (std::size_t x = Newest; x < out.weeks.size(); ++x) {
    TrackPeriod& p = out.weeks[x];
    // A week without a date, or whose month has no record, cannot be paired and counts as
    // unjudged.
    const auto month = p.date ? monthOfKey.find(monthKey(*p.date)) : monthOfKey.end();
    const TrackPeriod* m =
        month != monthOfKey.end() ? out.period(Resolution::Month, month->second) : nullptr;
    if (!m || !m->judged ||
        !windowPoints(&weeks->records[x - Newest], WindowPoints, p.serial - Newest, points,
                      inputs)) {
      ++out.unjudgedWeeks;
      continue;
    }
    const RuleRun run =
        runWeeklyRules(inputs, signalLists[static_cast<std::size_t>(m->serial - out.firstMonth)]);
    p.judged = true;
    p.monthSerial = m->serial;
    p.marks = marksAt(run, Newest);
  }

  // Figures are measured for every period, judged or not; only the judged ones enter episodes.
  measureOutcomes(out.months, MonthHorizons, MonthSpan);
  measureOutcomes(out.weeks, WeekHorizons, WeekSpan);

  addEpisodes(out.months, SignalKind::Attention, &PointMarks::attention, out.episodes);
  addEpisodes(out.months, SignalKind::Bull, &PointMarks::bull, out.episodes);
  addEpisodes(out.weeks, SignalKind::Buy, &PointMarks::buy, out.episodes);
  // The sort is stable, so equal dates keep the order they were added in: attention, then bull,
  // then buy.
  std::stable_sort(out.episodes.begin(), out.episodes.end(),
                   [](const Episode& a, const Episode& b) { return a.date < b.date; });

  // Five summaries in a fixed order: the three kinds, then the month and week baselines.
  for (const SignalKind kind : {SignalKind::Attention, SignalKind::Bull, SignalKind::Buy}) {
    std::vector<const Outcome*> outcomes;
    for (const Episode& e : out.episodes) {
      if (e.kind == kind) outcomes.push_back(&e.outcome);
    }
    out.summaries.push_back(
        summaryOf(kind, kind == SignalKind::Buy ? Resolution::Week : Resolution::Month, outcomes));
  }
  for (const Resolution r : {Resolution::Month, Resolution::Week}) {
    std::vector<const Outcome*> outcomes;
    const auto& periods = r == Resolution::Month ? out.months : out.weeks;
    // The baseline takes every period from index 130 on, whether judged or not.
    for (std::size_t x = Newest; x < periods.size(); ++x) outcomes.push_back(&periods[x].outcome);
    out.summaries.push_back(summaryOf(std::nullopt, r, outcomes));
  }
  return out;
}

std::optional<long> weekShowing(const TrackRecord& record, Resolution resolution, long serial) {
  if (resolution == Resolution::Week) {
    const TrackPeriod* w = record.period(Resolution::Week, serial);
    // Only a judged week is shown.
    if (w && w->judged) return serial;
    return std::nullopt;
  }
  // Walks from the newest week back and returns the newest judged week paired with the month;
  // weeks whose month serial is 0 are passed over, and the walk stops at the first week paired
  // with an earlier month.
  for (auto w = record.weeks.rbegin(); w != record.weeks.rend(); ++w) {
    if (w->judged && w->monthSerial == serial) return w->serial;
    if (w->monthSerial != 0 && w->monthSerial < serial) break;
  }
  return std::nullopt;
}

const char* signalKindName(SignalKind kind) {
  switch (kind) {
    case SignalKind::Attention:
      return "attention";
    case SignalKind::Bull:
      return "bull";
    case SignalKind::Buy:
      return "buy";
  }
  // A value outside the enumerators gives an empty name.
  return "";
}

const char* resolutionName(Resolution resolution) {
  return resolution == Resolution::Month ? "month" : "week";
}

const char* trackStatusText(TrackStatus status) {
  switch (status) {
    case TrackStatus::Ok:
      return "ok";
    case TrackStatus::MonthRangeEmpty:
      return "no month range (yue/yn)";
    case TrackStatus::WeekRangeEmpty:
      return "no week range (zhou/zn)";
    case TrackStatus::RangeTooLarge:
      return "a serial range is too large to be real";
    case TrackStatus::Unreadable:
      return "cannot be read";
  }
  return "";
}

}  // namespace rongfan::trend
