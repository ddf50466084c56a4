#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace rongfan::core {

// A calendar date as the data files write it: year-month-day with "-".
struct Date {
  int year = 0;
  int month = 0;
  int day = 0;

  auto operator<=>(const Date&) const = default;
};

// Reads "2012-12-4" or "2012-12-04" (blanks around it allowed). Gives no value
// for anything that is not a real calendar date.
std::optional<Date> parseDate(std::string_view text);

// Writes the date without leading zeros: "2012-12-4".
std::string formatDate(const Date& d);

// 12 * year + month of `to` minus the same of `from`; the day does not count.
int monthsBetween(const Date& from, const Date& to);

// Days since 1970-01-01 (negative before), for weekday and week arithmetic.
long daysFromCivil(const Date& d);
Date civilFromDays(long days);

// 0 = Monday ... 6 = Sunday.
int isoWeekdayIndex(const Date& d);

// Full Chinese weekday name: "星期一" ... "星期日".
std::string chineseWeekdayName(const Date& d);

bool isLeapYear(int year);
int daysInMonth(int year, int month);

}  // namespace rongfan::core
