/*
 * Checks computeChartLayout against the built-in indicator file and against synthetic files
 * written into a temporary data folder. Each test writes zhibiao.ini, calls computeChartLayout
 * with optional month and week serials, and inspects the returned status, texts, point geometry,
 * colours, marks and segments. writeSynthetic builds a [yue] section of monthly records and a
 * [zhou] section of weekly ones, each record made by record(). The store's cache is kept across
 * calls within a test, which one test uses to count how often the file is parsed.
 */
#include "trend/chart_layout.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "core/data_dir.h"
#include "core/embedded_files.h"
#include "core/history.h"
#include "core/ini_store.h"
#include "support/temp_dir.h"

namespace rongfan::trend {
namespace {

namespace fs = std::filesystem;

// Members are initialised in declaration order, so temp_ must stay above dir_, which is built from
// temp_.path().
class ChartLayoutTest : public testing::Test {
 protected:
  // DataDir needs the trailing "/" because every helper joins it to "zhibiao.ini" by plain string
  // concatenation.
  void SetUp() override { store_.DataDir = dir_.string() + "/"; }

  // A failing ASSERT_TRUE in a void helper returns from this helper only; the calling test goes on
  // with whatever file was there before.
  void writeFile(std::string_view bytes) {
    ASSERT_TRUE(core::writeFileAtomically(store_.DataDir + "zhibiao.ini", bytes));
  }
  // Dereferences the optional from embeddedFile, so the built-in zhibiao.ini must be embedded.
  void writeDefault() { writeFile(*core::embeddedFile("zhibiao.ini")); }
  std::string fileText() { return *core::readFile(store_.DataDir + "zhibiao.ini"); }

  // A file of `months` monthly and `weeks` weekly records; `month(i)` and
  // `week(i)` give the record text of serial i.
  void writeSynthetic(int months, int weeks, const std::function<std::string(int)>& month,
                      const std::function<std::string(int)>& week) {
    // Ranges are written as "1to<n>" with CR LF line ends; for 140 months the header line reads
    // "yn=1to140", and the date on riqi is the same for every synthetic file.
    std::string f = "[yue]\r\nyn=1to" + std::to_string(months) + "\r\nriqi=2012-12-4\r\n";
    for (int i = 1; i <= months; ++i) f += "y" + std::to_string(i) + "=" + month(i) + "\r\n";
    f += "\r\n[zhou]\r\nzn=1to" + std::to_string(weeks) + "\r\n";
    for (int i = 1; i <= weeks; ++i) f += "z" + std::to_string(i) + "=" + week(i) + "\r\n";
    writeFile(f);
  }

  // Fields 2, 3, 4 and 6 are fixed at 1 and an empty field 8 closes the record; record("2010-1-1",
  // "1001", "1") gives "1:2010-1-1 2:1 3:1 4:1 5:1001 6:1 7:1 8:".
  static std::string record(const std::string& date, const std::string& close,
                            const std::string& indicator) {
    return "1:" + date + " 2:1 3:1 4:1 5:" + close + " 6:1 7:" + indicator + " 8:";
  }

  test::TempDir temp_{"rongfan-chart"};
  fs::path dir_ = temp_.path();
  core::LocalStore store_;
};

TEST_F(ChartLayoutTest, NewestWindowOfTheDefaultFile) {
  writeDefault();
  // Both serials unset pick the newest month and week of the file.
  const ChartLayout l = computeChartLayout(store_, std::nullopt, std::nullopt);
  ASSERT_EQ(l.status, LayoutStatus::Ok);
  // Each window holds 131 points: months 38..168 and weeks 168..298, so a monthly index is the
  // serial minus 38.
  EXPECT_EQ(l.month.newest, 168);
  EXPECT_EQ(l.month.points.front().serial, 38);
  EXPECT_EQ(l.week.newest, 298);
  EXPECT_EQ(l.week.points.front().serial, 168);
  EXPECT_EQ(l.text8, "上证指数1975.14; 月指标90.34; 周指标77.27");
  EXPECT_EQ(l.text6, "N0.298；上证:1975；周线指标：77.273(2012-12-4)");
  EXPECT_EQ(l.panel1, "最新收盘：2012-12-4(星期二)");
  EXPECT_EQ(l.panel2, l.text8);
  // The level line for 70 must appear on both the monthly and the weekly chart, and at the same y
  // on each.
  for (const PeriodChart* c : {&l.month, &l.week}) {
    bool found = false;
    for (const ChartLine& line : c->levelLines) {
      if (line.value == 70) {
        EXPECT_EQ(line.y, 938.5);
        found = true;
      }
    }
    EXPECT_TRUE(found);
  }
  // Months 167 (t 88) and 168 (t 90) both signal; only 167 gets the bull mark.
  const ChartPoint& m167 = l.month.points[129];
  // Index 130 is serial 168 (168 - 38), the newest month.
  const ChartPoint& m168 = l.month.points[130];
  EXPECT_EQ(m167.date, "2012-11-30");
  EXPECT_EQ(m167.t, 88);
  EXPECT_EQ(m167.indexColour, Yellow);
  EXPECT_EQ(m167.indicatorColour, Yellow);
  EXPECT_EQ(m168.indexColour, Red);
  EXPECT_EQ(m168.indicatorColour, Yellow);
  // The bull mark goes to 167 only: 168 follows a yellow indicator dot.
  int bulls = 0;
  for (const ChartMark& m : l.month.marks) {
    if (m.kind != MarkKind::Bull || m.serial < 167) continue;
    ++bulls;
    EXPECT_EQ(m.serial, 167);
    EXPECT_EQ(m.caption, "牛↑");
    EXPECT_EQ(m.colour, Yellow);
    // A bull mark sits 310 left of its dot's left edge and 100 below its close top.
    EXPECT_EQ(m.left, m167.left - 310);
    EXPECT_EQ(m.top, m167.closeTop + 100);
    EXPECT_TRUE(m.shown);
  }
  EXPECT_EQ(bulls, 1);
  // The newest month sits at x 4350, the newest week at 10050.
  EXPECT_EQ(m168.left, 4350);
  EXPECT_EQ(l.week.points.back().left, 10050);
  // The close tooltip writes the serial as three digits, 38 as "038", while the indicator tooltip
  // starts with "No." and the serial as it is.
  EXPECT_EQ(l.month.points.front().closeTooltip.rfind("N0.038；上证:", 0), 0u);
  EXPECT_EQ(l.week.points.back().indicatorTooltip.rfind("No.298；周线指标：77；周线元气：", 0), 0u);
}

TEST_F(ChartLayoutTest, UnsetSerialsMeanTheNewestAndTheCacheReadsTheFileOnce) {
  writeDefault();
  const ChartLayout unset = computeChartLayout(store_, std::nullopt, std::nullopt);
  const ChartLayout given = computeChartLayout(store_, 168, 298);
  EXPECT_EQ(unset.text6, given.text6);
  EXPECT_EQ(unset.text7, given.text7);
  EXPECT_EQ(unset.month.points.back().closeTop, given.month.points.back().closeTop);
  // Two layouts over one unchanged file parse it only once: the second call reads store_.cache.
  EXPECT_EQ(store_.cache.parseCount(), 1u);
}

TEST_F(ChartLayoutTest, GeometryFollowsTheScale) {
  // Closes 1000 + i, indicators i % 100: every number of a point is known.
  writeSynthetic(
      140, 140,
      [](int i) { return record("2010-1-1", std::to_string(1000 + i), std::to_string(i % 100)); },
      [](int i) { return record("2010-1-8", std::to_string(2000 + 10 * i), "50"); });
  // With newest 140 the window covers serials 10..140, so index 130 is serial 140 and index 42 is
  // serial 52.
  const ChartLayout l = computeChartLayout(store_, 140, 140);
  ASSERT_EQ(l.status, LayoutStatus::Ok);
  // Monthly scale range: d > -89, so serials 52..140.
  EXPECT_EQ(l.month.max, 1140);
  EXPECT_EQ(l.month.min, 1052);
  const ChartPoint& newest = l.month.points[130];
  EXPECT_EQ(newest.closeTop, 350);                     // the maximum: 400 - 50
  EXPECT_EQ(l.month.points[130 - 88].closeTop, 4925);  // the minimum: 4575 + 350
  EXPECT_EQ(newest.indicatorTop, 1727);                // t 40: 0.6 * 2795 + 100 - 50
  // Weekly scale range: d >= -100, so serials 40..140.
  EXPECT_EQ(l.week.min, 2400);
  EXPECT_EQ(l.week.max, 3400);
  ASSERT_TRUE(l.week.gridlines[2].y);
  // Gridline 2 is the 3000 level: its distance below the maximum, as a share of the 1000 range,
  // times the height 4575, plus the top 400; (3400 - 3000) / 1000 * 4575 + 400 = 2230.
  EXPECT_DOUBLE_EQ(*l.week.gridlines[2].y, (3400.0 - 3000) / 1000 * 4575 + 400);
  // Polyline element k joins the reference points of dots k - 1 and k.
  EXPECT_FALSE(l.month.closeSegments[0].shown);
  const ChartSegment& s = l.month.closeSegments[130];
  // Segment ends sit 50 to the right of and 50 below the dots' left and top edges.
  EXPECT_EQ(s.x1, l.month.points[129].left + 50);
  EXPECT_EQ(s.y2, newest.closeTop + 50);
  EXPECT_TRUE(s.shown);
}

TEST_F(ChartLayoutTest, BadRecordsKeepThePreviousPointsValues) {
  struct Case {
    const char* name;
    std::optional<std::string> record;  // no value: the key is not in the file
  } cases[] = {
      {"missing", std::nullopt},
      {"empty", ""},
      {"no markers", "garbage"},
      {"text for numbers", "1:2010-1-1 2:1 3:1 4:1 5:abc 6:1 7:xyz 8:"},
      {"no end marker", "1:2010-1-1 2:1 3:1 4:1 5:1059 6:1 7:60"},
      {"not a date", "1:someday 2:1 3:1 4:1 5:abc 6:1 7:xyz 8:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeSynthetic(
        131, 131,
        [&](int i) {
          // Only serial 60 gets the case's text; every other month closes at 1000 + i.
          if (i == 60 && c.record) return *c.record;
          return record("2010-1-1", std::to_string(1000 + i), "40");
        },
        [](int) { return record("2010-1-8", "2000", "50"); });
    // The "missing" case removes the whole y60 line, from its key through the CR LF after it.
    if (!c.record) {
      std::string f = fileText();
      const auto at = f.find("y60=");
      f.erase(at, f.find("\r\n", at) + 2 - at);
      writeFile(f);
    }
    const ChartLayout l = computeChartLayout(store_, 131, 131);
    ASSERT_EQ(l.status, LayoutStatus::Ok);
    // The window starts at serial 1, so index 59 is serial 60, and 1059 is the close of serial 59
    // carried over.
    const ChartPoint& bad = l.month.points[59];
    EXPECT_EQ(bad.close, 1059);
    EXPECT_EQ(bad.t, 40);
    EXPECT_EQ(bad.date, "2010-1-1");
    EXPECT_EQ(l.month.points[60].close, 1061);
    if (!c.record) {
      // After a layout over a file without y60, the file holds an empty y60 key.
      EXPECT_NE(fileText().find("y60=\r\n"), std::string::npos);
    }
  }
}

TEST_F(ChartLayoutTest, UnusableFilesAreReportedNotDrawn) {
  struct Case {
    const char* name;
    std::string file;
    std::optional<long> month;
    LayoutStatus status;
  } cases[] = {
      {"no file", "", std::nullopt, LayoutStatus::MonthRangeEmpty},
      {"empty range", "[yue]\r\nyn=\r\n", std::nullopt, LayoutStatus::MonthRangeEmpty},
      {"range without to", "[yue]\r\nyn=168\r\n", std::nullopt, LayoutStatus::MonthRangeEmpty},
      {"first month missing", "[yue]\r\nyn=1to131\r\n", std::nullopt,
       LayoutStatus::FirstMonthUnreadable},
      {"window before the history", "", 20, LayoutStatus::FirstMonthUnreadable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts without a file; the "no file" case writes none.
    fs::remove(dir_ / "zhibiao.ini");
    if (!c.file.empty()) writeFile(c.file);
    const ChartLayout l = computeChartLayout(store_, c.month, std::nullopt);
    EXPECT_EQ(l.status, c.status);
    // No failing case leaves points in the weekly chart.
    EXPECT_TRUE(l.week.points.empty());
  }
  // 131 months read, but only 5 weeks, so the 131-point weekly window cannot find its first week.
  writeSynthetic(
      131, 5, [](int i) { return record("2010-1-1", std::to_string(1000 + i), "40"); },
      [](int) { return record("2010-1-8", "2000", "50"); });
  EXPECT_EQ(computeChartLayout(store_, std::nullopt, std::nullopt).status,
            LayoutStatus::FirstWeekUnreadable);
}

TEST_F(ChartLayoutTest, EqualClosesKeepFirstPassPositionsAndGridlines) {
  writeSynthetic(
      131, 131, [](int) { return record("2010-1-1", "1500.4", "40"); },
      [](int) { return record("2010-1-8", "2000", "50"); });
  // All closes are 1500.4, so the maximum equals the minimum.
  const ChartLayout l = computeChartLayout(store_, 131, 131);
  ASSERT_EQ(l.status, LayoutStatus::Ok);
  EXPECT_FALSE(l.month.scaled);
  // With no range to scale by, the dot keeps its first-pass top of 1500 and gridline 0 gets no y.
  EXPECT_EQ(l.month.points[7].closeTop, 1500);
  EXPECT_FALSE(l.month.gridlines[0].y);
  EXPECT_FALSE(l.week.scaled);
}

TEST_F(ChartLayoutTest, PointsWithoutIndicatorShowNoIndicatorDot) {
  writeSynthetic(
      131, 131,
      [](int i) { return record("2010-1-1", std::to_string(1000 + i), i <= 11 ? "" : "40"); },
      [](int) { return record("2010-1-8", "2000", "50"); });
  // Serials 1..11 have an empty indicator field; with newest 131 the window starts at serial 1, so
  // index 10 is serial 11, the last without one.
  const ChartLayout l = computeChartLayout(store_, 131, 131);
  ASSERT_EQ(l.status, LayoutStatus::Ok);
  EXPECT_FALSE(l.month.points[10].indicatorShown);
  EXPECT_FALSE(l.month.points[10].t);
  // Segment 11 joins indices 10 and 11; index 10 has no indicator dot, so the segment is hidden,
  // while segment 12 joins two shown dots.
  EXPECT_FALSE(l.month.indicatorSegments[11].shown);
  EXPECT_TRUE(l.month.points[11].indicatorShown);
  EXPECT_TRUE(l.month.indicatorSegments[12].shown);
}

TEST_F(ChartLayoutTest, LongHistoryWritesThreeDigitSerials) {
  const auto bars = core::readDailyCsv(RONGFAN_SOURCE_DIR "/data/sse_composite_daily.csv");
  core::MakeOptions options;
  // The options span the whole CSV, so the weekly serials pass 1000.
  options.until = bars.back().date;
  options.firstMonth = bars.front().date;
  options.firstWeek = bars.front().date;
  writeFile(core::makeIndicatorFile(bars, options));
  const ChartLayout l = computeChartLayout(store_, std::nullopt, 1005);
  ASSERT_EQ(l.status, LayoutStatus::Ok);
  // The close tooltip keeps three digits, week 1005 as "005", while the indicator tooltip shows
  // 1005 whole.
  EXPECT_EQ(l.week.points.back().closeTooltip.rfind("N0.005；上证:", 0), 0u);
  EXPECT_EQ(l.week.points.back().indicatorTooltip.rfind("No.1005；", 0), 0u);
}

}  // namespace
}  // namespace rongfan::trend
