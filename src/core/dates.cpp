/*
 * Parses and formats year-month-day dates, checks them against the Gregorian calendar, and
 * converts them to and from a day count, so weekdays and differences come from integer arithmetic.
 */
#include "core/dates.h"

#include <charconv>

namespace rongfan::core {
namespace {

// Only spaces and tabs are trimmed.
std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Reads a run of 1 to maxDigits digits; false when there is none or it is longer.
bool readNumber(std::string_view& s, int maxDigits, int& value) {
  std::size_t n = 0;
  while (n < s.size() && s[n] >= '0' && s[n] <= '9') ++n;
  if (n == 0 || n > static_cast<std::size_t>(maxDigits)) return false;
  // Cannot fail: the run holds only digits, and at most four of them fit an int.
  std::from_chars(s.data(), s.data() + n, value);
  s.remove_prefix(n);
  return true;
}

}  // namespace

// 2012 and 2000 are leap years; 1900 is not.
bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && isLeapYear(year)) return 29;
  // month must be 1..12 or this reads outside the table; parseDate checks the range first.
  return days[month - 1];
}

std::optional<Date> parseDate(std::string_view text) {
  std::string_view s = trimBlanks(text);
  Date d;
  // "2012-12-04" reads year 2012, month 12 and day "04" = 4; "12345-1-1" fails on the year.
  if (!readNumber(s, 4, d.year) || s.empty() || s.front() != '-') return std::nullopt;
  s.remove_prefix(1);
  if (!readNumber(s, 2, d.month) || s.empty() || s.front() != '-') return std::nullopt;
  s.remove_prefix(1);
  // Leftover text such as "2012-12-4x" is rejected.
  if (!readNumber(s, 2, d.day) || !s.empty()) return std::nullopt;
  // The month is checked before daysInMonth indexes its table; 2013-02-29 is rejected because 29 >
  // 28.
  if (d.year < 1 || d.month < 1 || d.month > 12 || d.day < 1 ||
      d.day > daysInMonth(d.year, d.month)) {
    return std::nullopt;
  }
  return d;
}

std::string formatDate(const Date& d) {
  return std::to_string(d.year) + "-" + std::to_string(d.month) + "-" + std::to_string(d.day);
}

int monthsBetween(const Date& from, const Date& to) {
  // 2012-12-31 to 2013-01-01 gives 24157 - 24156 = 1.
  return (12 * to.year + to.month) - (12 * from.year + from.month);
}

// Howard Hinnant's civil-date algorithms.
long daysFromCivil(const Date& d) {
  // Counts years from March so that 29 February falls at the end of a year. For 1970-01-01: y =
  // 1969, era = 4, yoe = 369, mp = 10, doy = 306, doe = 135080, and 584388 + 135080 - 719468 = 0.
  const long y = d.year - (d.month <= 2 ? 1 : 0);
  // Subtracting 399 first turns truncating division into floor division for negative years.
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long mp = (d.month + 9) % 12;
  const long doy = (153 * mp + 2) / 5 + d.day - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

Date civilFromDays(long days) {
  days += 719468;
  // The same floor-division step for negative day counts.
  const long era = (days >= 0 ? days : days - 146096) / 146097;
  const long doe = days - era * 146097;
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  const long day = doy - (153 * mp + 2) / 5 + 1;
  // mp counts from March, so mp 10 and 11 are January and February, which belong to the next year.
  const long month = mp < 10 ? mp + 3 : mp - 9;
  const long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  return Date{static_cast<int>(year), static_cast<int>(month), static_cast<int>(day)};
}

int isoWeekdayIndex(const Date& d) {
  // 1970-01-01 was a Thursday (index 3).
  const long r = (daysFromCivil(d) + 3) % 7;
  // C++ % keeps the sign of the dividend: 1969-12-31 gives -1, and (-1 + 3) % 7 = 2 (Wednesday);
  // lower counts give negative r, which is moved into 0..6.
  return static_cast<int>(r < 0 ? r + 7 : r);
}

std::string chineseWeekdayName(const Date& d) {
  static const char* const names[] = {"星期一", "星期二", "星期三", "星期四",
                                      "星期五", "星期六", "星期日"};
  return names[isoWeekdayIndex(d)];
}

}  // namespace rongfan::core
