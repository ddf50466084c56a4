/*
 * Turns a daily price CSV into a GBK indicator file with a monthly and a weekly section.
 * parseDailyCsv checks the header and turns each line into a DailyBar with exact Level prices and
 * rising dates. aggregate folds days into months or weeks from a first period up to a cut-off,
 * computeIndicator derives RSV and LWR1 from thousandth-rounded prices, and appendSection writes
 * one CRLF section. makeIndicatorFile ties these together and encodes the result as GBK;
 * runMakeData is the command-line front end that reads options, builds the file and writes it
 * atomically.
 */
#include "core/history.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>

#include "core/data_dir.h"
#include "core/gbk.h"

namespace rongfan::core {
namespace {

// Compared after trimming blanks at both ends, so the spacing inside the header and its column
// order must match exactly.
constexpr std::string_view kCsvHeader = "date,open,high,low,close";

// Indicator parameters: HHV/LLV over 9 periods, smoothing over 3.
constexpr std::size_t kWindow = 9;
// Both are 1-based period numbers: RSV is first computed for the tenth period, over periods 2 to
// 10, and LWR1 first appears at the twelfth, once three RSVs exist.
constexpr std::size_t kFirstRsvRecord = 10;
constexpr std::size_t kFirstLwrRecord = 12;

// Column header of both sections; carried for people reading the file.
constexpr std::string_view kColumnHeader =
    "日期        开盘      最高      最低      收盘      RSV\tLWR1";

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// An exact decimal with at most four decimals ("1104.5", ".213", "-2"), in
// units of 1/10000.
std::optional<Level> parseLevel(std::string_view text) {
  // Example: "1104.5" gives whole 1104 and fraction 5000, so 11045000; ".213" gives 2130; "1."
  // gives 10000. A "+" sign or any character after the digits fails.
  std::string_view s = trimBlanks(text);
  bool negative = false;
  if (!s.empty() && s.front() == '-') {
    negative = true;
    s.remove_prefix(1);
  }
  Level whole = 0;
  std::size_t digits = 0;
  while (!s.empty() && s.front() >= '0' && s.front() <= '9') {
    if (++digits > 13) return std::nullopt;  // keeps the scaled value far from overflow
    whole = whole * 10 + (s.front() - '0');
    s.remove_prefix(1);
  }
  Level fraction = 0;
  Level scale = kLevelScale;
  if (!s.empty() && s.front() == '.') {
    s.remove_prefix(1);
    while (!s.empty() && s.front() >= '0' && s.front() <= '9') {
      if (scale == 1) return std::nullopt;  // a fifth decimal
      scale /= 10;
      fraction += (s.front() - '0') * scale;
      ++digits;
      s.remove_prefix(1);
    }
  }
  // digits counts both parts, so "." or "-" alone is rejected while ".5" and "5." pass.
  if (digits == 0 || !s.empty()) return std::nullopt;
  const Level value = whole * kLevelScale + fraction;
  return negative ? -value : value;
}

// Half away from zero on the exact decimal.
std::int64_t levelToThousandths(Level level) {
  const Level magnitude = level < 0 ? -level : level;
  // Levels are in 1/10000, so dividing by 10 gives thousandths, and adding 5 first rounds half up
  // on the magnitude: 11045 becomes 1105 and -11045 becomes -1105.
  const std::int64_t rounded = (magnitude + 5) / 10;
  return level < 0 ? -rounded : rounded;
}

// Correctly rounded (the decimal conversion of printf), as people expect
// from a value written with three decimals.
std::int64_t roundToThousandths(double x) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.3f", x);
  std::int64_t value = 0;
  bool negative = false;
  // Reads every digit and skips the point, so "12.346" becomes 12346 thousandths; "-0.000" yields
  // 0.
  for (const char* p = buf; *p != '\0'; ++p) {
    if (*p == '-') negative = true;
    if (*p >= '0' && *p <= '9') value = value * 10 + (*p - '0');
  }
  return negative ? -value : value;
}

// Consecutive months get consecutive keys across years: 2020-12 gives 24251 and 2021-1 gives
// 24252.
long monthKey(const Date& d) { return 12L * d.year + (d.month - 1); }

// Days since 1970-01-01 of the Monday that starts the week of d.
long weekKey(const Date& d) { return daysFromCivil(d) - isoWeekdayIndex(d); }

// Expects bars in rising date order. Bars before the first period are skipped, the scan stops at
// the first bar after until, and each run of bars sharing a key becomes one period: open from its
// first day, close and date from its last, high and low the extremes.
template <typename KeyOf>
std::vector<PeriodBar> aggregate(const std::vector<DailyBar>& bars, long firstKey,
                                 const Date& until, KeyOf keyOf) {
  std::vector<PeriodBar> periods;
  long current = 0;
  for (const DailyBar& bar : bars) {
    if (bar.date > until) break;
    const long key = keyOf(bar.date);
    if (key < firstKey) continue;
    if (periods.empty() || key != current) {
      periods.push_back({bar.date, bar.open, bar.high, bar.low, bar.close});
      current = key;
    } else {
      PeriodBar& p = periods.back();
      p.date = bar.date;
      p.high = std::max(p.high, bar.high);
      p.low = std::min(p.low, bar.low);
      p.close = bar.close;
    }
  }
  return periods;
}

void appendLine(std::string& out, std::string_view line) {
  out += line;
  // Every line ends in CRLF, including the blank line between sections.
  out += "\r\n";
}

void appendSection(std::string& out, std::string_view name, char prefix,
                   std::string_view spareValue, const Date& newest,
                   const std::vector<PeriodBar>& periods) {
  const std::string p(1, prefix);
  appendLine(out, "[" + std::string(name) + "]");
  appendLine(out, p + "n=1to" + std::to_string(periods.size()));
  appendLine(out, p + "jiushuju=" + std::string(spareValue));
  appendLine(out, "riqi=" + formatDate(newest));
  appendLine(out, "biaoti=" + std::string(kColumnHeader));
  // The indicator is computed on the same periods that are written, so rows and values line up
  // index by index.
  const std::vector<IndicatorValue> indicator = computeIndicator(periods);
  for (std::size_t i = 0; i < periods.size(); ++i) {
    const PeriodBar& bar = periods[i];
    const IndicatorValue& v = indicator[i];
    std::string line = p + std::to_string(i + 1) + "=1:" + formatDate(bar.date);
    line += " 2:" + formatLevel(bar.open);
    line += " 3:" + formatLevel(bar.high);
    line += " 4:" + formatLevel(bar.low);
    line += " 5:" + formatLevel(bar.close);
    // Fields 6 and 7 stay empty for periods before the indicator starts, and field 8 is always
    // empty.
    line += " 6:" + (v.rsv ? formatThousandths(*v.rsv) : std::string());
    line += " 7:" + (v.lwr1 ? formatThousandths(*v.lwr1) : std::string());
    line += " 8:";
    appendLine(out, line);
  }
}

std::string monthText(const Date& d) {
  return std::to_string(d.year) + "-" + std::to_string(d.month);
}

}  // namespace

std::vector<DailyBar> parseDailyCsv(std::string_view text) {
  std::vector<DailyBar> bars;
  std::size_t lineNumber = 0;
  bool headerSeen = false;
  while (!text.empty()) {
    // Handles LF and CRLF endings and a last line without a newline; with npos, substr keeps the
    // rest and the whole text is consumed.
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string where = "line " + std::to_string(lineNumber) + ": ";
    // The first line must be the header, after an optional byte order mark; an empty first line is
    // an error, not skipped.
    if (!headerSeen) {
      if (line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);  // UTF-8 byte order mark
      if (trimBlanks(line) != kCsvHeader) {
        throw HistoryError(where + "expected the header \"" + std::string(kCsvHeader) + "\"");
      }
      headerSeen = true;
      continue;
    }
    // Blank lines after the header are skipped but still counted, so later line numbers match the
    // file.
    if (trimBlanks(line).empty()) continue;

    std::vector<std::string_view> fields;
    // Splits on every comma with no quoting, so a trailing comma makes six fields and fails the
    // count.
    for (std::size_t start = 0;;) {
      const std::size_t comma = line.find(',', start);
      fields.push_back(line.substr(start, comma - start));
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
    if (fields.size() != 5) {
      throw HistoryError(where + "expected 5 fields, found " + std::to_string(fields.size()));
    }
    DailyBar bar;
    const auto date = parseDate(fields[0]);
    if (!date) throw HistoryError(where + "bad date \"" + std::string(fields[0]) + "\"");
    bar.date = *date;
    static const char* const names[] = {"open", "high", "low", "close"};
    Level* const values[] = {&bar.open, &bar.high, &bar.low, &bar.close};
    for (std::size_t k = 0; k < 4; ++k) {
      const auto value = parseLevel(fields[k + 1]);
      if (!value) {
        throw HistoryError(where + "bad " + names[k] + " value \"" + std::string(fields[k + 1]) +
                           "\" (a decimal number with at most 4 decimals)");
      }
      *values[k] = *value;
    }
    // Dates must strictly rise, so a repeated date is rejected as well as one out of order.
    if (!bars.empty() && bar.date <= bars.back().date) {
      throw HistoryError(where + "date " + formatDate(bar.date) +
                         " does not come after the previous line's " +
                         formatDate(bars.back().date));
    }
    bars.push_back(bar);
  }
  // Reached without a header only for empty text, since any first line either is the header or
  // throws.
  if (!headerSeen) throw HistoryError("line 1: the file is empty");
  return bars;
}

std::vector<DailyBar> readDailyCsv(const std::string& path) {
  const auto text = readFile(path);
  if (!text) throw HistoryError(path + ": cannot read the file");
  try {
    return parseDailyCsv(*text);
  } catch (const HistoryError& e) {
    // Prefixes the path, so messages read "PATH: line N: ...".
    throw HistoryError(path + ": " + e.what());
  }
}

std::vector<PeriodBar> monthlyBars(const std::vector<DailyBar>& bars, const Date& firstMonth,
                                   const Date& until) {
  return aggregate(bars, monthKey(firstMonth), until, monthKey);
}

std::vector<PeriodBar> weeklyBars(const std::vector<DailyBar>& bars, const Date& firstWeek,
                                  const Date& until) {
  return aggregate(bars, weekKey(firstWeek), until, weekKey);
}

// The truncation works on the double as computed, with a guard of 1e-6
// thousandths: a value that is exactly on a thousandth in decimals can sit a
// hair below it in binary (1.001 * 1000 gives 1000.9999999999999), and must
// not lose a thousandth for that. Binary error here is about 1e-10
// thousandths, while the closest genuine value in the index history lies
// 2e-5 thousandths under the next thousandth (week 99 of the built-in file,
// 56.07499997...), so the guard never moves a real value. Plain flooring and
// truncating the decimal text reproduce the original file's values as well; they
// differ from this only on such binary near-misses.
std::int64_t truncateToThousandths(double x) {
  // Mirrors negatives so the result truncates toward zero: -1.2345 gives -1234.
  if (x < 0) return -truncateToThousandths(-x);
  return static_cast<std::int64_t>(std::floor(x * 1000.0 + 1e-6));
}

std::vector<IndicatorValue> computeIndicator(const std::vector<PeriodBar>& periods) {
  // One entry per period; the first eleven keep empty rsv and lwr1, and with fewer than ten
  // periods the loop never runs.
  std::vector<IndicatorValue> out(periods.size());
  std::vector<double> rsv(periods.size(), 0.0);
  double previousLwr = 0.0;
  for (std::size_t i = kFirstRsvRecord - 1; i < periods.size(); ++i) {
    // From the levels as the file writes them, so that the file reproduces
    // its own indicator (this matters only for four-decimal data).
    std::int64_t highest = levelToThousandths(periods[i].high);
    std::int64_t lowest = levelToThousandths(periods[i].low);
    // The window is period i and the eight before it: for i = 9, the tenth period, it covers
    // indices 1 to 9.
    for (std::size_t j = i + 1 - kWindow; j < i; ++j) {
      highest = std::max(highest, levelToThousandths(periods[j].high));
      lowest = std::min(lowest, levelToThousandths(periods[j].low));
    }
    // Example: highest 110.000, lowest 100.000 and close 104.000 give (110000 - 104000) / 10000 *
    // 100 = 60.
    const std::int64_t close = levelToThousandths(periods[i].close);
    // Nine flat periods leave no range; the close then sits at the high,
    // which the ratio scores as 0.
    rsv[i] = highest == lowest ? 0.0
                               : static_cast<double>(highest - close) /
                                     static_cast<double>(highest - lowest) * 100.0;
    // The RSVs of the tenth and eleventh periods only feed the first LWR1 and are never written;
    // both fields start together at the twelfth.
    if (i + 1 < kFirstLwrRecord) continue;
    // The first LWR1 averages the three RSVs available; later ones weigh the new RSV once and the
    // previous LWR1 twice: RSV 60 after 30 gives (60 + 60) / 3 = 40.
    const double lwr = i + 1 == kFirstLwrRecord ? (rsv[i - 2] + rsv[i - 1] + rsv[i]) / 3.0
                                                : (rsv[i] + 2.0 * previousLwr) / 3.0;
    const std::int64_t truncated = truncateToThousandths(lwr);
    // The next step continues from the value as written, not the exact one.
    previousLwr = static_cast<double>(truncated) / 1000.0;
    out[i].rsv = roundToThousandths(rsv[i]);
    out[i].lwr1 = truncated;
  }
  return out;
}

std::string formatThousandths(std::int64_t thousandths) {
  const std::int64_t magnitude = thousandths < 0 ? -thousandths : thousandths;
  const std::int64_t whole = magnitude / 1000;
  std::int64_t fraction = magnitude % 1000;
  std::string s = thousandths < 0 ? "-" : "";
  // The whole part is left out when it is zero and a fraction follows: 213 gives ".213", 0 gives
  // "0" and 2000 gives "2".
  if (whole != 0 || fraction == 0) s += std::to_string(whole);
  if (fraction != 0) {
    int decimals = 3;
    while (fraction % 10 == 0) fraction /= 10, --decimals;
    std::string digits = std::to_string(fraction);
    s += "." + std::string(static_cast<std::size_t>(decimals) - digits.size(), '0') + digits;
  }
  return s;
}

// Four-decimal levels are written rounded: 11045, that is 1.1045, gives "1.105".
std::string formatLevel(Level level) { return formatThousandths(levelToThousandths(level)); }

std::string makeIndicatorFile(const std::vector<DailyBar>& bars, const MakeOptions& options) {
  // The bars may come from any caller, so their order is checked again here; aggregate relies on
  // it.
  for (std::size_t i = 1; i < bars.size(); ++i) {
    if (bars[i].date <= bars[i - 1].date) {
      throw HistoryError("daily bars out of date order at " + formatDate(bars[i].date));
    }
  }
  // The first month always starts on its first day, and the first week on the Monday of the week
  // holding firstWeek.
  const Date monthStart{options.firstMonth.year, options.firstMonth.month, 1};
  const Date weekStart = civilFromDays(weekKey(options.firstWeek));
  const std::string cutOff = formatDate(options.until);
  if (monthStart > options.until) {
    throw HistoryError("the first month " + monthText(monthStart) +
                       " starts after the cut-off date " + cutOff);
  }
  if (weekStart > options.until) {
    throw HistoryError("the first week (from " + formatDate(weekStart) +
                       ") starts after the cut-off date " + cutOff);
  }
  const std::vector<PeriodBar> months = monthlyBars(bars, monthStart, options.until);
  // aggregate would quietly start at a later period when the first one has no bar up to the
  // cut-off; this check rejects that instead.
  if (months.empty() || monthKey(months.front().date) != monthKey(monthStart)) {
    throw HistoryError("no trading day in the first month " + monthText(monthStart) + " up to " +
                       cutOff);
  }
  const std::vector<PeriodBar> weeks = weeklyBars(bars, weekStart, options.until);
  if (weeks.empty() || weekKey(weeks.front().date) != weekKey(weekStart)) {
    throw HistoryError("no trading day in the first week (from " + formatDate(weekStart) +
                       ") up to " + cutOff);
  }
  // Both sections end with the newest bar up to the cut-off.
  const Date newest = months.back().date;

  std::string text;
  text.reserve(64 * (months.size() + weeks.size()) + 512);
  // The month section comes first, then a blank line, then the week section.
  appendSection(text, "yue", 'y', "99", newest, months);
  appendLine(text, "");
  appendSection(text, "zhou", 'z', "249", newest, weeks);
  // The text is encoded as a whole, so the Chinese column header becomes GBK along with the rest.
  return utf8ToGbk(text);
}

int runMakeData(const std::vector<std::string>& args, std::ostream& err) {
  constexpr std::string_view usage =
      "usage: make-data --from CSV --until YYYY-M-D [--first-month YYYY-M] "
      "[--first-week YYYY-M-D] --out FILE";
  auto fail = [&err](const std::string& message) {
    err << "make-data: " << message << '\n';
    return 2;
  };
  std::optional<std::string> from, until, firstMonth, firstWeek, out;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> value;
    // Accepts "--name=value" as well as "--name value"; a repeated option keeps its last value.
    if (const auto eq = name.find('='); eq != std::string::npos && name.starts_with("--")) {
      value = name.substr(eq + 1);
      name.resize(eq);
    }
    std::optional<std::string>* slot = name == "--from"          ? &from
                                       : name == "--until"       ? &until
                                       : name == "--first-month" ? &firstMonth
                                       : name == "--first-week"  ? &firstWeek
                                       : name == "--out"         ? &out
                                                                 : nullptr;
    if (slot == nullptr) return fail("unknown argument \"" + args[i] + "\"; " + std::string(usage));
    if (!value) {
      if (i + 1 >= args.size()) return fail(name + " needs a value; " + std::string(usage));
      // The next argument is taken as the value even when it starts with "--".
      value = args[++i];
    }
    *slot = *value;
  }
  // Reports only the first missing option, checked in the order --from, --until, --out.
  if (!from || !until || !out) {
    return fail(std::string(!from    ? "--from"
                            : !until ? "--until"
                                     : "--out") +
                " is missing; " + std::string(usage));
  }
  MakeOptions options;
  const auto cutOff = parseDate(*until);
  if (!cutOff) return fail("--until: \"" + *until + "\" is not a date YYYY-M-D");
  options.until = *cutOff;
  if (firstMonth) {
    // A month is parsed as its first day: "2020-3" becomes "2020-3-1".
    const auto month = parseDate(*firstMonth + "-1");
    if (!month) return fail("--first-month: \"" + *firstMonth + "\" is not a month YYYY-M");
    options.firstMonth = *month;
  }
  if (firstWeek) {
    const auto day = parseDate(*firstWeek);
    if (!day) return fail("--first-week: \"" + *firstWeek + "\" is not a date YYYY-M-D");
    options.firstWeek = *day;
  }
  std::string bytes;
  // Read and build errors both surface as HistoryError and end with exit code 2, like every other
  // failure here.
  try {
    bytes = makeIndicatorFile(readDailyCsv(*from), options);
  } catch (const HistoryError& e) {
    return fail(e.what());
  }
  if (!writeFileAtomically(*out, bytes)) return fail("cannot write " + *out);
  return 0;
}

}  // namespace rongfan::core
