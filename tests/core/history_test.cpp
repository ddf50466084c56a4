/*
 * Tests the daily-history pipeline end to end. parseDailyCsv and readDailyCsv turn CSV text into
 * DailyBar values held as integer levels. monthlyBars and weeklyBars fold those bars into
 * PeriodBar records up to a cut-off date, computeIndicator adds the two indicator columns, and
 * makeIndicatorFile writes everything as GBK text with CR LF lines; runMakeData is the
 * command-line front end over the same steps. Generated files are checked by decoding them with
 * fileLines and indexing them with fileValues, so assertions compare UTF-8 text and "section/key"
 * pairs. BuiltinFile parses the bundled CSV once per suite, and MakeDataCommand gives each test
 * its own temporary folder.
 */
#include "core/history.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/data_dir.h"
#include "core/embedded_files.h"
#include "core/gbk.h"
#include "core/indicator_file.h"

namespace rongfan::core {
namespace {

namespace fs = std::filesystem;

// The lines of a generated file decoded to UTF-8; fails the test on a line
// end other than CR LF.
std::vector<std::string> fileLines(std::string_view gbk) {
  // The whole file is decoded before it is split, so the searches below run on UTF-8 text.
  const std::string text = gbkToUtf8(gbk);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      // A trailing fragment without CR LF is reported and dropped. Empty text yields no lines and
      // no failure.
      ADD_FAILURE() << "last line does not end with CR LF";
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  // A lone CR or LF inside a line survives the CR LF split, so each line is searched for both.
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "stray line break in " << line;
  }
  return lines;
}

// "section/key" -> value of every key line.
std::map<std::string, std::string> fileValues(const std::vector<std::string>& lines) {
  std::map<std::string, std::string> values;
  std::string section;
  for (const std::string& line : lines) {
    // A header "[name]" loses its first and last character. Keys before any header are stored
    // under the empty section, as "/key".
    if (line.starts_with("[")) {
      section = line.substr(1, line.size() - 2);
    } else if (const auto eq = line.find('='); eq != std::string::npos) {
      // The line is split at its first '=', so "a=b=c" gives the value "b=c". emplace returns
      // false for a key already seen, which fails the test.
      EXPECT_TRUE(values.emplace(section + "/" + line.substr(0, eq), line.substr(eq + 1)).second)
          << "duplicate key in " << line;
    }
  }
  return values;
}

// An absent field reads as "?", which no check expects. An empty field such as "6:" compares equal
// to "", while a missing one never does.
std::string field(const std::string& record, int k) { return RecordField(record, k).value_or("?"); }

class BuiltinFile : public ::testing::Test {
 protected:
  // The bars are parsed once and shared by every test of the suite through the static pointer;
  // TearDownTestSuite frees them.
  static void SetUpTestSuite() {
    bars_ = new std::vector<DailyBar>(
        readDailyCsv(std::string(RONGFAN_SOURCE_DIR) + "/data/sse_composite_daily.csv"));
  }
  static void TearDownTestSuite() {
    delete bars_;
    bars_ = nullptr;
  }
  // Only until is set, so the default first month and first week apply; they give y1 of 1999-1-29
  // and z1 of 2007-2-2.
  static std::string generated() {
    MakeOptions options;
    options.until = {2012, 12, 4};
    return makeIndicatorFile(*bars_, options);
  }
  static std::vector<DailyBar>* bars_;
};
std::vector<DailyBar>* BuiltinFile::bars_ = nullptr;

TEST_F(BuiltinFile, EmbeddedCopyIsWhatTheGeneratorMakes) {
  const auto embedded = embeddedFile("zhibiao.ini");
  ASSERT_TRUE(embedded.has_value());
  // Compared as strings first would print 37 kB on failure; size first.
  const std::string made = generated();
  ASSERT_EQ(embedded->size(), made.size());
  EXPECT_TRUE(*embedded == made)
      << "resources/zhibiao.ini is stale; regenerate it (tools/README.md)";
}

TEST_F(BuiltinFile, ShowsTheValuesOfTheOriginalFile) {
  const std::string bytes = generated();
  // This allows 5% either way, from about 34622 to 38266 bytes.
  EXPECT_NEAR(static_cast<double>(bytes.size()), 36444.0, 36444.0 * 0.05);
  const std::vector<std::string> lines = fileLines(bytes);
  const auto values = fileValues(lines);
  // The ASSERT stops the test before lines[0] to lines[5] could be read past the end.
  ASSERT_GE(lines.size(), 7u);
  EXPECT_EQ(lines[0], "[yue]");
  EXPECT_EQ(lines[1], "yn=1to168");
  EXPECT_EQ(lines[2], "yjiushuju=99");
  EXPECT_EQ(lines[3], "riqi=2012-12-4");
  EXPECT_TRUE(lines[4].starts_with("biaoti="));
  EXPECT_TRUE(lines[5].starts_with("y1="));
  EXPECT_EQ(values.at("zhou/zn"), "1to298");
  EXPECT_EQ(values.at("zhou/zjiushuju"), "249");
  EXPECT_EQ(values.at("zhou/riqi"), "2012-12-4");

  // Each record is "k:value" for fields 1 to 8: the date, open, high, low and close, then the two
  // indicator columns. Field 8 is empty in every record checked here.
  EXPECT_EQ(values.at("yue/y1"), "1:1999-1-29 2:1144.89 3:1174.43 4:1104.5 5:1134.67 6: 7: 8:");
  EXPECT_EQ(values.at("yue/y168"),
            "1:2012-12-4 2:1977.254 3:1988.191 4:1949.457 5:1975.143 6:94.906 7:90.342 8:");
  const std::string& y167 = values.at("yue/y167");
  EXPECT_EQ(field(y167, 1), "2012-11-30");
  // A missing field gives -1, which cannot round to 88.
  EXPECT_EQ(std::lround(RecordNumber(y167, 7).value_or(-1)), 88);
  bool smallRsvMonth = false;
  // The search covers all 168 records for one whose value has no leading zero (".213"). This
  // checks that format on real data.
  for (int m = 1; m <= 168; ++m) {
    const std::string& record = values.at("yue/y" + std::to_string(m));
    smallRsvMonth = smallRsvMonth || (field(record, 6) == ".213" && field(record, 7) == "5.963");
  }
  EXPECT_TRUE(smallRsvMonth) << "no month with 6:.213 7:5.963";

  EXPECT_EQ(field(values.at("zhou/z145"), 1), "2009-12-4");
  EXPECT_EQ(field(values.at("zhou/z294"), 1), "2012-11-9");
  EXPECT_EQ(field(values.at("zhou/z298"), 1), "2012-12-4");
  EXPECT_EQ(field(values.at("zhou/z298"), 7), "77.273");
  EXPECT_EQ(field(values.at("zhou/z1"), 1), "2007-2-2");

  // The indicator starts with record 12 in both sections.
  for (const char* section : {"yue/y", "zhou/z"}) {
    for (int k = 1; k <= 12; ++k) {
      const std::string& record = values.at(section + std::to_string(k));
      // Fields 6 and 7 are empty for records 1 to 11 and filled from record 12 onwards.
      EXPECT_EQ(field(record, 6).empty(), k < 12) << section << k;
      EXPECT_EQ(field(record, 7).empty(), k < 12) << section << k;
      EXPECT_TRUE(record.ends_with(" 8:")) << section << k;
    }
  }

  // The column header names the seven columns in order, padded with runs of
  // blanks and exactly one tab.
  for (const char* key : {"yue/biaoti", "zhou/biaoti"}) {
    const std::string& header = values.at(key);
    std::size_t pos = 0;
    for (const char* name : {"日期", "开盘", "最高", "最低", "收盘", "RSV", "LWR1"}) {
      // Each search starts after the previous name, so a column out of order is not found and
      // fails the test.
      const std::size_t at = header.find(name, pos);
      ASSERT_NE(at, std::string::npos) << name;
      pos = at + std::string_view(name).size();
    }
    EXPECT_EQ(std::count(header.begin(), header.end(), '\t'), 1);
    EXPECT_NE(header.find("  "), std::string::npos);
  }
}

// A fortnight around a month end and a closed week, with four-decimal values
// whose binary forms lie below the half (1.0005, 2.3455).
constexpr std::string_view kTinyCsv =
    "date,open,high,low,close\r\n"
    "2024-01-26,9,9.5,8.8,9.2\r\n"
    "2024-01-29,10,12,9,11\n"
    "2024-01-31,11,15,10,14\n"
    "2024-02-01,14,14.5,8,9\n"
    "2024-02-02,9,10,7.5,8\n"
    "2024-02-09,8,9,6,6.5\n"
    "\n"
    "2024-02-19,7,8,1.0005,7.5\n"
    "2024-02-20,7.5,8.2,2.3,2.3455\n"
    "2024-02-21,3,99,0.5,3\n";

// Adding 0.5 before truncation rounds non-negative values to the nearest level; lv(9.2) becomes
// 92000 at the scale where 1.0005 is 10005.
constexpr Level lv(double v) { return static_cast<Level>(v * kLevelScale + 0.5); }

TEST(HistoryAggregation, MonthsAndWeeksUpToTheCutOff) {
  // The nine bars come from nine data rows. The header ends in CR LF, the other rows end in LF
  // only, and the blank row is skipped.
  const std::vector<DailyBar> bars = parseDailyCsv(kTinyCsv);
  ASSERT_EQ(bars.size(), 9u);
  EXPECT_EQ(bars[6], (DailyBar{{2024, 2, 19}, lv(7), lv(8), 10005, lv(7.5)}));
  const Date until{2024, 2, 20};

  // A start of 2024-1-15 still takes all of January, including the bar of 1-26. January's open is
  // 9 from 1-26, its high 15 and close 14 from 1-31, and its low 8.8 from 1-26. February is cut at
  // 2-20: open 14 from 2-1, high 14.5, low 10005 from 2-19 and close 23455 from 2-20. Each record
  // carries the date of its last bar.
  const std::vector<PeriodBar> months = monthlyBars(bars, {2024, 1, 15}, until);
  const std::vector<PeriodBar> expectedMonths = {
      {{2024, 1, 31}, lv(9), lv(15), lv(8.8), lv(14)},
      {{2024, 2, 20}, lv(14), lv(14.5), 10005, 23455},  // partial; the bar of 2-21 is left out
  };
  EXPECT_EQ(months, expectedMonths);
  // Starting on 2024-2-1 drops January and leaves the February record unchanged.
  EXPECT_EQ(monthlyBars(bars, {2024, 2, 1}, until),
            std::vector<PeriodBar>(expectedMonths.begin() + 1, expectedMonths.end()));

  // Week 1 is the week of 2024-1-31 (Monday 1-29), so the bar of 1-26 is out.
  const std::vector<PeriodBar> weeks = weeklyBars(bars, {2024, 1, 31}, until);
  const std::vector<PeriodBar> expectedWeeks = {
      {{2024, 2, 2}, lv(10), lv(15), lv(7.5), lv(8)},  // crosses the month end
      {{2024, 2, 9}, lv(8), lv(9), lv(6), lv(6.5)},    // a single bar before the holiday
      {{2024, 2, 20}, lv(7), lv(8.2), 10005, 23455},   // the closed week has no record
  };
  EXPECT_EQ(weeks, expectedWeeks);
  // 2024-2-11 is a Sunday and falls in the week of Monday 2-5. That is why the week of 2-9 becomes
  // the first week here.
  EXPECT_EQ(weeklyBars(bars, {2024, 2, 11}, until),
            std::vector<PeriodBar>(expectedWeeks.begin() + 1, expectedWeeks.end()));
}

TEST(HistoryAggregation, FileOfTheTinyHistory) {
  MakeOptions options;
  options.until = {2024, 2, 20};
  // 2024-2-1 is a Thursday, so the first week runs from Monday 1-29 and gives the record z1 of
  // 2-2.
  options.firstMonth = {2024, 1, 1};
  options.firstWeek = {2024, 2, 1};
  const std::vector<std::string> lines =
      fileLines(makeIndicatorFile(parseDailyCsv(kTinyCsv), options));
  // The two biaoti lines are left out here because they are checked elsewhere. The size check
  // below counts them back in.
  std::vector<std::string> withoutHeader;
  for (const std::string& line : lines) {
    if (!line.starts_with("biaoti=")) withoutHeader.push_back(line);
  }
  // yjiushuju and zjiushuju read 99 and 249 here, as they do for the bundled history. The level
  // 10005 is written 1.001 and 23455 is written 2.346, rounded half up from the exact level.
  const std::vector<std::string> expected = {
      "[yue]",
      "yn=1to2",
      "yjiushuju=99",
      "riqi=2024-2-20",
      "y1=1:2024-1-31 2:9 3:15 4:8.8 5:14 6: 7: 8:",
      "y2=1:2024-2-20 2:14 3:14.5 4:1.001 5:2.346 6: 7: 8:",
      "",
      "[zhou]",
      "zn=1to3",
      "zjiushuju=249",
      "riqi=2024-2-20",
      "z1=1:2024-2-2 2:10 3:15 4:7.5 5:8 6: 7: 8:",
      "z2=1:2024-2-9 2:8 3:9 4:6 5:6.5 6: 7: 8:",
      "z3=1:2024-2-20 2:7 3:8.2 4:1.001 5:2.346 6: 7: 8:",
  };
  EXPECT_EQ(withoutHeader, expected);
  EXPECT_EQ(lines.size(), expected.size() + 2);
}

// The five cases are: a first month after the cut-off, and a first month with no bar at all. Then
// a first week from Monday 2-12 that has no bar, and a cut-off of 1-28 before the week of Monday
// 1-29. Last, a cut-off of 1-25 that comes before January's first bar on 1-26.
TEST(HistoryAggregation, FirstPeriodMustHoldATradingDayBeforeTheCutOff) {
  const std::vector<DailyBar> bars = parseDailyCsv(kTinyCsv);
  struct Case {
    Date firstMonth, firstWeek, until;
    const char* message;
  } cases[] = {
      {{2024, 3, 1}, {2024, 1, 29}, {2024, 2, 20}, "first month 2024-3 starts after"},
      {{2023, 12, 1}, {2024, 1, 29}, {2024, 2, 20}, "no trading day in the first month 2023-12"},
      {{2024, 1, 1},
       {2024, 2, 14},
       {2024, 2, 20},
       "no trading day in the first week (from 2024-2-12)"},
      {{2024, 1, 1}, {2024, 1, 31}, {2024, 1, 28}, "first week (from 2024-1-29) starts after"},
      {{2024, 1, 1},
       {2024, 1, 22},
       {2024, 1, 25},
       "no trading day in the first month 2024-1 up to"},
  };
  for (const Case& c : cases) {
    // The aggregate order is until, firstMonth, firstWeek.
    MakeOptions options{c.until, c.firstMonth, c.firstWeek};
    try {
      makeIndicatorFile(bars, options);
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const HistoryError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// Every period gets the same date and opens at its close, so only high, low and close vary.
PeriodBar flat(Level high, Level low, Level close) {
  return {{2000, 1, 1}, close, high, low, close};
}

// The expected scores fit (highest high − close) / (highest high − lowest low) × 100 over nine
// periods. For record 10 that is (110 − 100) / 30 = 33.33, and for record 13 it is (110 − 86) / 30
// = 80.
TEST(HistoryIndicator, TruncatedSmoothingOverTheLastNinePeriods) {
  // Record 1's high is outside the window of record 10 and later. Records
  // 10-12 score 33.33, 66.67 and 100, record 13 scores 80.
  std::vector<PeriodBar> periods(13, flat(lv(110), lv(80), lv(95)));
  periods[0].high = lv(200);
  periods[9].close = lv(100);
  periods[10].close = lv(90);
  periods[11].close = lv(80);
  periods[12].close = lv(86);
  const std::vector<IndicatorValue> values = computeIndicator(periods);
  ASSERT_EQ(values.size(), 13u);
  for (std::size_t i = 0; i < 11; ++i) EXPECT_EQ(values[i], IndicatorValue{}) << i;
  // 200/3 is written 66.666, not rounded up.
  EXPECT_EQ(values[11], (IndicatorValue{100000, 66666}));
  // (80 + 2 * 66.666) / 3 = 71.1106...; from the unwritten 66.6666... it
  // would be 71.111.
  EXPECT_EQ(values[12], (IndicatorValue{80000, 71110}));

  // Nine flat periods have no range: RSV 0.
  const std::vector<IndicatorValue> still =
      computeIndicator(std::vector<PeriodBar>(12, flat(lv(5), lv(5), lv(5))));
  // A zero range gives 0 for both values rather than a division by zero.
  EXPECT_EQ(still[11], (IndicatorValue{0, 0}));
  // An empty input gives an empty result.
  EXPECT_TRUE(computeIndicator({}).empty());
}

TEST(HistoryIndicator, TruncationIgnoresBinaryNearMisses) {
  const struct {
    double value;
    std::int64_t thousandths;
  } cases[] = {
      {1.001, 1001},  // 1.001 * 1000 is 1000.9999999999999
      {5.963, 5963},        {4.35, 4350},         {100.0, 100000}, {0.0, 0},
      {56.07499997, 56074}, {66.66666666, 66666}, {0.0009999, 0},  {99.9999, 99999},
  };
  for (const auto& c : cases) EXPECT_EQ(truncateToThousandths(c.value), c.thousandths) << c.value;
  // Every thousandth from 0 to 100, the range of the indicator, must truncate back to itself.
  for (std::int64_t k = 0; k <= 100000; ++k) {
    ASSERT_EQ(truncateToThousandths(static_cast<double>(k) / 1000.0), k);
  }
}

// Levels are written in thousandths, rounded half up, with no leading zero and no trailing zeros.
// For example, 19773545 becomes 1977.355 while 19773544 becomes 1977.354. 9999 rounds up to 1, 4
// rounds down to 0, and -4 becomes "0", not "-0".
TEST(HistoryNumbers, LevelsAsTheFileWritesThem) {
  const struct {
    Level level;
    const char* text;
  } cases[] = {
      {2130, ".213"},
      {11045000, "1104.5"},
      {1000000, "100"},
      {0, "0"},
      {19773545, "1977.355"},
      {19773544, "1977.354"},
      {12345678, "1234.568"},
      {9999, "1"},
      {5, ".001"},
      {4, "0"},
      {100, ".01"},
      {10010, "1.001"},
      {-5, "-.001"},
      {-11045000, "-1104.5"},
      {-4, "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatLevel(c.level), c.text) << c.level;
  // formatThousandths writes values already held in thousandths, so 94906 becomes 94.906.
  EXPECT_EQ(formatThousandths(94906), "94.906");
  EXPECT_EQ(formatThousandths(5963), "5.963");
}

TEST(HistoryCsv, MalformedLinesAreReportedByNumber) {
  const std::string header = "date,open,high,low,close\n";
  const struct {
    std::string text;
    const char* message;
  } cases[] = {
      {"", "line 1:"},
      {"Date,Open,High,Low,Close\n2024-01-02,1,2,1,2\n", "line 1: expected the header"},
      {header + "2024-01-02,1,2,1\n", "line 2: expected 5 fields, found 4"},
      {header + "2024-01-02,1,2,1,2,3\n", "line 2: expected 5 fields, found 6"},
      {header + "2024-13-02,1,2,1,2\n", "line 2: bad date"},
      {header + "02.01.2024,1,2,1,2\n", "line 2: bad date"},
      {header + "2024-01-02,1,2,x,2\n", "line 2: bad low value \"x\""},
      {header + "2024-01-02,1.23456,2,1,2\n", "line 2: bad open value"},
      {header + "2024-01-02,1,,1,2\n", "line 2: bad high value"},
      {header + "2024-01-02,1,2,1,1e3\n", "line 2: bad close value"},
      {header + "2024-01-02,1,2,1,99999999999999999999\n", "line 2: bad close value"},
      {header + "2024-01-02,1,2,1,.\n", "line 2: bad close value"},
      {header + "2024-01-03,1,2,1,2\n\n2024-01-03,1,2,1,2\n",
       "line 4: date 2024-1-3 does not come after"},
      {header + "2024-01-03,1,2,1,2\r\n2024-01-02,1,2,1,2\r\n", "line 3: date 2024-1-2"},
  };
  for (const auto& c : cases) {
    try {
      parseDailyCsv(c.text);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const HistoryError& e) {
      EXPECT_TRUE(std::string(e.what()).starts_with(c.message)) << e.what();
    }
  }
  // Random bytes after the header give a value or an error, never a crash.
  std::mt19937 random(7);
  const std::string alphabet = "0123456789.,-\r\n x";
  for (int round = 0; round < 500; ++round) {
    std::string text = header;
    for (int i = 0; i < 40; ++i) text += alphabet[random() % alphabet.size()];
    try {
      parseDailyCsv(text);
    } catch (const HistoryError&) {
    }
  }
}

class MakeDataCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name combines the random seed and the test name, and remove_all clears anything
    // left from an earlier run.
    dir_ = fs::temp_directory_path() /
           ("rongfan_history_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    csv_ = (dir_ / "daily.csv").string();
    // SetUp does not create the "out" folder, so a successful run has to create it.
    out_ = (dir_ / "out" / "zhibiao.ini").string();
    ASSERT_TRUE(writeFileAtomically(csv_, kTinyCsv));
  }
  void TearDown() override { fs::remove_all(dir_); }

  int run(std::vector<std::string> args) {
    // The stream is cleared first, so each run's checks see only that run's messages.
    err_.str("");
    return runMakeData(args, err_);
  }

  fs::path dir_;
  std::string csv_, out_;
  std::ostringstream err_;
};

TEST_F(MakeDataCommand, WritesTheFileOfTheOptions) {
  // Both the "--until=value" form and the separate-value form are accepted. "--first-month" takes
  // a year and month only.
  ASSERT_EQ(run({"--from", csv_, "--until=2024-2-20", "--first-month", "2024-1", "--first-week",
                 "2024-2-1", "--out", out_}),
            0)
      << err_.str();
  EXPECT_EQ(err_.str(), "");
  MakeOptions options{{2024, 2, 20}, {2024, 1, 1}, {2024, 2, 1}};
  // The command's file must match, byte for byte, what the library makes from the same options.
  EXPECT_EQ(readFile(out_), makeIndicatorFile(parseDailyCsv(kTinyCsv), options));
}

TEST_F(MakeDataCommand, ErrorsAreOneLineAndExitCode2) {
  const std::string bad = (dir_ / "bad.csv").string();
  ASSERT_TRUE(writeFileAtomically(bad, "date,open,high,low,close\n2024-01-02,1,2,oops,2\n"));
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--from", csv_, "--until", "2024-2-20"}, "--out is missing"},
      {{"--until", "2024-2-20", "--out", out_}, "--from is missing"},
      {{"--from", csv_, "--until", "2024-2-30", "--out", out_}, "--until: \"2024-2-30\""},
      {{"--from", csv_, "--until", "2024-2-20", "--first-month", "2024-13", "--out", out_},
       "--first-month"},
      {{"--from", csv_, "--until", "2024-2-20", "--first-week", "soon", "--out", out_},
       "--first-week"},
      {{"--from", csv_, "--until", "2024-2-20", "--out", out_, "--verbose"}, "unknown argument"},
      {{"--from", csv_, "--until", "2024-2-20", "--out"}, "--out needs a value"},
      {{"--from", (dir_ / "none.csv").string(), "--until", "2024-2-20", "--out", out_},
       "cannot read"},
      {{"--from", bad, "--until", "2024-2-20", "--out", out_}, "bad.csv: line 2: bad low value"},
      // The default first week (of 2007-2-2) has no bar in this history.
      {{"--from", csv_, "--until", "2024-2-20", "--first-month", "2024-1", "--out", out_},
       "no trading day in the first week"},
  };
  // Every failure must exit with 2 and print one line starting "make-data: ". It must also leave
  // no output file behind.
  for (const auto& c : cases) {
    EXPECT_EQ(run(c.args), 2) << c.message;
    const std::string text = err_.str();
    EXPECT_TRUE(text.starts_with("make-data: ")) << text;
    EXPECT_NE(text.find(c.message), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_FALSE(fs::exists(out_)) << c.message;
  }
}

}  // namespace
}  // namespace rongfan::core
