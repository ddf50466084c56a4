/*
 * Checks the core parsing helpers against fixed inputs: taking field k out of a record of numbered
 * "k:" markers, decimal parsing, half-to-even rounding, the platform's double-to-text form,
 * calendar dates, and reading a serial range from the indicator ini file. Each test fills a table
 * of inputs with their expected results and loops over it, so a new case is one more row. Record
 * fields come back as optional strings, where an empty string and nullopt mean different things.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "core/dates.h"
#include "core/indicator_file.h"
#include "core/ini_store.h"
#include "core/numbers.h"

namespace rongfan::core {
namespace {

TEST(RecordField, MarkerRule) {
  // A full record: field k runs from its "k:" marker to the space before the next marker, so the
  // final "8:" is what closes field 7.
  const std::string y168 =
      "1:2012-12-4 2:1977.254 3:1988.191 4:1949.457 5:1975.143 6:94.906 7:90.342 8:";
  // Fields 6 and 7 are blank but delimited, so they must read as empty strings and not as missing.
  const std::string y1 = "1:1999-1-29 2:1144.89 3:1174.43 4:1104.5 5:1134.67 6: 7: 8:";
  struct Case {
    std::string record;
    int k;
    // nullopt when the field cannot be delimited; an empty string when both markers are there with
    // nothing between them.
    std::optional<std::string> field;
  } cases[] = {
      {y168, 1, "2012-12-4"},
      {y168, 5, "1975.143"},
      {y168, 7, "90.342"},
      {y1, 7, ""},  // empty, not missing
      {y1, 6, ""},
      {"1:2010-1-8 5:1 6:.213 7:5.963 8:", 6, ".213"},
      {"1:2010-1-8 5:1 6:.213 7:5.963", 7, std::nullopt},  // no end marker
      {"1:2010-1-8 2:3", 3, std::nullopt},                 // no marker at all
      {"", 1, std::nullopt},
      {"garbage without markers", 5, std::nullopt},
      {"2:5 1:7", 1, std::nullopt},  // markers out of order
      {"6:7:8:", 6, std::nullopt},   // no separator before the next marker
      {"6: 7:", 6, ""},
  };
  for (const Case& c : cases) {
    // The record and k are streamed so that a failing row names itself.
    EXPECT_EQ(RecordField(c.record, c.k), c.field) << c.record << " field " << c.k;
  }
  // RecordNumber parses the field text as a decimal, so a leading dot is accepted and a
  // non-numeric field gives nullopt rather than zero.
  EXPECT_EQ(RecordNumber("1:x 6:.213 7:5.963 8:", 6), 0.213);
  EXPECT_EQ(RecordNumber("1:x 6:abc 7:5.963 8:", 6), std::nullopt);
  // RecordDate also validates the date, so a field that is delimited correctly can still yield
  // nullopt when its month is 13.
  EXPECT_EQ(RecordDate("1:2012-11-09 2:", 1), (Date{2012, 11, 9}));
  EXPECT_EQ(RecordDate("1:2012-13-09 2:", 1), std::nullopt);
}

TEST(Numbers, ParseDecimal) {
  struct Case {
    const char* text;
    std::optional<double> value;
  } cases[] = {{"1975.143", 1975.143},
               {".213", 0.213},
               {" 12 ", 12.0},
               {"-3.5", -3.5},
               {"7.", 7.0},
               {"", std::nullopt},
               {".", std::nullopt},
               {"1,5", std::nullopt},
               {"1e5", std::nullopt},
               {"abc", std::nullopt},
               {"12abc", std::nullopt}};
  // Surrounding spaces are allowed, and so is a missing integer or fraction part but not both;
  // commas, exponents and trailing text are all rejected.
  for (const Case& c : cases) EXPECT_EQ(parseDecimal(c.text), c.value) << c.text;
}

TEST(Numbers, RoundHalfEvenAndPlatformDoubleText) {
  struct Round {
    double x, r;
  } rounds[] = {{84.9, 85},     {85.379, 85},   {85.6, 86}, {12.5, 12}, {13.5, 14},
                {1975.5, 1976}, {1974.5, 1974}, {-2.5, -2}, {0.49, 0}};
  // Ties go to the even neighbour (12.5 gives 12, 13.5 gives 14, -2.5 gives -2), while values that
  // are not ties round to the nearest.
  for (const Round& c : rounds) EXPECT_EQ(roundHalfEven(c.x), c.r) << c.x;

  struct Text {
    double x;
    const char* text;
  } texts[] = {{1.0 - 0.1 - 0.1 - 0.1, "0.7"},
               {293, "293"},
               {0, "0"},
               {0.25, "0.25"},
               {-0.5, "-0.5"},
               {1.0 / 3, "0.333333333333333"},
               {1e20, "1E+20"},
               {100000, "100000"},
               {0.1, "0.1"},
               {1e-5, "1E-05"},
               {123456789012.5, "123456789012.5"}};
  // The expected texts show at most 15 significant digits: 1/3 prints 15 threes, and
  // 1-0.1-0.1-0.1, which is not exactly 0.7 in binary, still prints "0.7". Exponents use a capital
  // E with a sign and at least two digits.
  for (const Text& c : texts) EXPECT_EQ(formatDouble(c.x), c.text) << c.text;
}

TEST(Dates, ParseCompareAndCount) {
  // Leading zeros in the month or day are optional, and both spellings give equal Dates.
  EXPECT_EQ(parseDate("2012-12-4"), parseDate("2012-12-04"));
  EXPECT_LT(*parseDate("2012-11-30"), *parseDate("2012-12-4"));
  for (const char* bad :
       {"", "2012-2-30", "2012-13-1", "2012/12/4", "2012-12", "x", "2012-12-4x"}) {
    EXPECT_EQ(parseDate(bad), std::nullopt) << bad;
  }
  EXPECT_EQ(parseDate("2012-2-29"), (Date{2012, 2, 29}));
  // The result is signed, from the first date to the second, and counts whole calendar months with
  // the days ignored: one month back gives -1, and a span whose end day falls earlier in its month
  // still counts 12 + 2 = 14.
  EXPECT_EQ(monthsBetween(*parseDate("2012-12-4"), *parseDate("2012-11-9")), -1);
  EXPECT_EQ(monthsBetween(*parseDate("2008-10-31"), *parseDate("2009-12-4")), 14);
  EXPECT_EQ(chineseWeekdayName(*parseDate("2012-12-4")), "星期二");
  EXPECT_EQ(chineseWeekdayName(*parseDate("2009-12-6")), "星期日");
  // Converting to a day count and back returns the same leap day.
  EXPECT_EQ(civilFromDays(daysFromCivil(Date{2000, 2, 29})), (Date{2000, 2, 29}));
}

TEST(ReadSerialRange, SplitsAtToAndLeavesTheEmptyKeyBehind) {
  // A fresh directory, so the ini file starts absent and no earlier run leaves anything behind.
  const auto dir = std::filesystem::temp_directory_path() / "rongfan-range-test";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  LocalStore store;
  store.DataDir = dir.string() + "/";
  // With no ini file yet, there is no range.
  EXPECT_EQ(ReadSerialRange(store, "yue", "yN"), std::nullopt);
  // Written in binary so the CRLF line ends reach the file unchanged; the key is stored as "yn"
  // but looked up as "yN", so the lookup must ignore case.
  std::ofstream(dir / "zhibiao.ini", std::ios::binary)
      << "[yue]\r\nyn=1to168\r\n[zhou]\r\nzn=12\r\n";
  const auto range = ReadSerialRange(store, "yue", "yN");
  ASSERT_TRUE(range);
  EXPECT_EQ(range->first, "1");
  EXPECT_EQ(range->last, "168");
  EXPECT_EQ(ReadSerialRange(store, "zhou", "ZN"), std::nullopt);  // no "to"
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace rongfan::core
