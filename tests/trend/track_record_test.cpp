#include "trend/track_record.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "core/data_dir.h"
#include "core/embedded_files.h"
#include "core/history.h"
#include "core/ini_store.h"
#include "core/numbers.h"
#include "trend/chart_layout.h"

namespace rongfan::trend {
namespace {

namespace fs = std::filesystem;

class TrackRecordTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("rongfan-track-" +
            std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    store_.DataDir = dir_.string() + "/";
  }
  void TearDown() override { fs::remove_all(dir_); }

  void writeFile(std::string_view bytes) { ASSERT_TRUE(core::writeFileAtomically(path(), bytes)); }
  std::string fileText() { return *core::readFile(path()); }
  std::string path() const { return store_.DataDir + "zhibiao.ini"; }

  // The service's export: months from 1999-1, weeks from the week of
  // 2007-2-2, up to the newest day of data/ (or `until`).
  static std::string export_(std::optional<core::Date> until = std::nullopt) {
    static const auto bars = core::readDailyCsv(RONGFAN_SOURCE_DIR "/data/sse_composite_daily.csv");
    core::MakeOptions options;
    options.until = until.value_or(bars.back().date);
    return core::makeIndicatorFile(bars, options);
  }

  fs::path dir_;
  core::LocalStore store_;
};

std::string record(const core::Date& date, double close, const std::string& indicator) {
  return "1:" + core::formatDate(date) + " 2:1 3:1 4:1 5:" + core::formatDouble(close) +
         " 6:1 7:" + indicator + " 8:";
}

core::Date monthEnd(int serial) {  // month 1 is January 2000
  const int year = 2000 + (serial - 1) / 12;
  const int month = (serial - 1) % 12 + 1;
  return {year, month, core::daysInMonth(year, month)};
}

core::Date weekDate(int serial) {  // week 1 ends on Friday 2009-1-9; week 136 on 2011-8-12
  return core::civilFromDays(core::daysFromCivil({2009, 1, 9}) + 7L * (serial - 1));
}

// Months 1 to 160: indicator 50 (no rule fires) but 75 in months 140
// (2011-8) and 155, so both get an attention mark; closes 1000 but around
// month 140. Weeks 1 to 200: indicator 50 but 90 in week 136 (2011-8-12),
// which with August 2011 in the month list is a buy dot; closes 2000 but
// around week 136.
std::string fixture() {
  const std::map<int, double> monthCloses = {{130, 640}, {140, 800},  {141, 880},
                                             {143, 720}, {146, 1000}, {152, 1200}};
  const std::map<int, double> weekCloses = {
      {100, 1600}, {140, 2200}, {149, 1800}, {162, 3000}, {188, 2500}};
  std::string f = "[yue]\r\nyn=1to160\r\nriqi=2013-4-30\r\n";
  for (int i = 1; i <= 160; ++i) {
    const auto c = monthCloses.find(i);
    const std::string t = i <= 11 ? "" : (i == 140 || i == 155) ? "75" : "50";
    f += "y" + std::to_string(i) + "=" +
         record(monthEnd(i), c == monthCloses.end() ? 1000 : c->second, t) + "\r\n";
  }
  f += "\r\n[zhou]\r\nzn=1to200\r\n";
  for (int i = 1; i <= 200; ++i) {
    const auto c = weekCloses.find(i);
    f += "z" + std::to_string(i) + "=" +
         record(weekDate(i), c == weekCloses.end() ? 2000 : c->second, i == 136 ? "90" : "50") +
         "\r\n";
  }
  return f;
}

void expectOutcome(const Outcome& o, std::array<std::optional<double>, 5> forward,
                   std::optional<double> drawdown, std::optional<double> fromBottom) {
  for (std::size_t h = 0; h < 5; ++h) {
    SCOPED_TRACE(h);
    ASSERT_EQ(o.forward[h].has_value(), forward[h].has_value());
    if (forward[h]) {
      EXPECT_NEAR(*o.forward[h], *forward[h], 1e-12);
    }
  }
  ASSERT_EQ(o.drawdown.has_value(), drawdown.has_value());
  if (drawdown) {
    EXPECT_NEAR(*o.drawdown, *drawdown, 1e-12);
  }
  ASSERT_EQ(o.fromBottom.has_value(), fromBottom.has_value());
  if (fromBottom) {
    EXPECT_NEAR(*o.fromBottom, *fromBottom, 1e-12);
  }
}

TEST_F(TrackRecordTest, HandMadeSignalsAndEveryOutcomeFigure) {
  writeFile(fixture());
  const TrackRecord r = computeTrackRecord(path());
  ASSERT_EQ(r.status, TrackStatus::Ok);
  EXPECT_EQ(r.riqi, "2013-4-30");
  EXPECT_EQ(r.unjudgedMonths, 0);
  EXPECT_EQ(r.unjudgedWeeks, 0);

  ASSERT_EQ(r.episodes.size(), 3u);
  const Episode& buy = r.episodes[0];
  const Episode& attention = r.episodes[1];
  const Episode& late = r.episodes[2];
  EXPECT_EQ(buy.kind, SignalKind::Buy);
  EXPECT_EQ(buy.firstSerial, 136);
  EXPECT_EQ(buy.dateText, "2011-8-12");
  EXPECT_EQ(buy.monthSerial, 140);  // August 2011, as its final record has it
  EXPECT_EQ(attention.kind, SignalKind::Attention);
  EXPECT_EQ(attention.firstSerial, 140);
  EXPECT_EQ(attention.periods(), 1);
  EXPECT_EQ(attention.close, 800);
  EXPECT_EQ(late.firstSerial, 155);

  // From 800: 880 a month later, 720 after three (also the lowest of the
  // year), 1000 after six, 1200 after twelve; the file ends before 24. The
  // lowest of the year before and after is 640, in month 130.
  expectOutcome(attention.outcome, {0.1, -0.1, 0.25, 0.5, std::nullopt}, -0.1, 0.25);
  expectOutcome(buy.outcome, {0.1, -0.1, 0.5, 0.25, std::nullopt}, -0.1, 0.25);
  // Five months before the end: what needs months 161 and later is absent.
  expectOutcome(late.outcome, {0.0, 0.0, std::nullopt, std::nullopt, std::nullopt}, std::nullopt,
                std::nullopt);

  ASSERT_EQ(r.summaries.size(), 5u);
  const KindSummary& attentions = r.summaries[0];
  EXPECT_EQ(attentions.entries, 2);
  EXPECT_EQ(attentions.forward[0].count, 2);
  EXPECT_NEAR(*attentions.forward[0].median, 0.05, 1e-12);
  EXPECT_EQ(attentions.forward[0].positiveShare, 0.5);
  EXPECT_EQ(attentions.forward[3].count, 1);
  EXPECT_EQ(attentions.forward[3].positiveShare, 1.0);
  EXPECT_EQ(r.summaries[1].entries, 0);  // no bull signal
  EXPECT_FALSE(r.summaries[1].forward[0].median);
  // The baseline is every month from the 131st: 30 of them. The counts show
  // where each figure runs out of file: month 160 is still in progress, so
  // month 159 is the last a figure can end on.
  const KindSummary& months = r.summaries[3];
  EXPECT_FALSE(months.kind);
  EXPECT_EQ(months.entries, 30);
  EXPECT_EQ(months.forward[0].count, 28);
  EXPECT_EQ(months.forward[4].count, 5);
  EXPECT_EQ(months.drawdown.count, 17);
  EXPECT_EQ(months.fromBottom.count, 17);
  EXPECT_EQ(months.forward[0].median, 0.0);
  EXPECT_EQ(r.summaries[4].resolution, Resolution::Week);
  EXPECT_EQ(r.summaries[4].entries, 70);

  // The main window shows a month at the last week dated in it.
  EXPECT_EQ(weekShowing(r, Resolution::Month, 140), 138);  // 2011-8-26
  EXPECT_EQ(weekShowing(r, Resolution::Week, 136), 136);
  EXPECT_FALSE(weekShowing(r, Resolution::Week, 130));
}

TEST_F(TrackRecordTest, MissingClosesAreAbsentNotGuessed) {
  std::string f = fixture();
  const auto at = f.find("y146=");
  const auto close = f.find("5:", at);
  f.replace(close, f.find(' ', close) - close, "5:abc");
  writeFile(f);
  const TrackRecord r = computeTrackRecord(path());
  ASSERT_EQ(r.status, TrackStatus::Ok);
  const TrackPeriod* signal = r.period(Resolution::Month, 140);
  ASSERT_TRUE(signal);
  EXPECT_TRUE(signal->marks.attention);
  EXPECT_FALSE(signal->outcome.forward[2]);  // the 6-month close is unreadable
  EXPECT_TRUE(signal->outcome.forward[3]);
  EXPECT_FALSE(signal->outcome.drawdown);  // the year after holds it
  EXPECT_FALSE(signal->outcome.fromBottom);
  EXPECT_EQ(f, fileText());
}

TEST_F(TrackRecordTest, DamagedFilesAreReportedAndNeverWritten) {
  struct Case {
    const char* name;
    std::string file;
    TrackStatus status;
  } cases[] = {
      {"no month range", "[yue]\r\nriqi=2012-12-4\r\n", TrackStatus::MonthRangeEmpty},
      {"no week range", "[yue]\r\nyn=1to3\r\n", TrackStatus::WeekRangeEmpty},
      {"range without to", "[yue]\r\nyn=168\r\n", TrackStatus::MonthRangeEmpty},
      {"absurd range", "[yue]\r\nyn=1to99999999\r\n", TrackStatus::RangeTooLarge},
      // Records missing from their ranges: read as the redraw reads them.
      {"records missing", "[yue]\r\nyn=1to200\r\n[zhou]\r\nzn=1to300\r\n", TrackStatus::Ok},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(c.file);
    const TrackRecord r = computeTrackRecord(path());
    EXPECT_EQ(r.status, c.status);
    EXPECT_TRUE(r.episodes.empty());
    EXPECT_EQ(fileText(), c.file);
  }
  const TrackRecord r = computeTrackRecord(path());
  EXPECT_EQ(r.unjudgedMonths, 70);
  EXPECT_EQ(r.unjudgedWeeks, 170);
  fs::remove(dir_ / "zhibiao.ini");
  EXPECT_EQ(computeTrackRecord(path()).status, TrackStatus::MonthRangeEmpty);
  EXPECT_FALSE(fs::exists(dir_ / "zhibiao.ini"));
  fs::create_directory(dir_ / "zhibiao.ini");  // there, but no file to read
  const TrackRecord unreadable = computeTrackRecord(path());
  EXPECT_EQ(unreadable.status, TrackStatus::Unreadable);
  ASSERT_TRUE(unreadable.error);
  EXPECT_EQ(unreadable.error->path, path());
}

// The signals of every window are the marks the redraw places at its newest
// point; a week whose month window the redraw cannot draw has none. Every
// window of the built-in file; in the export to 2026, the windows at and
// beside each signal and every 25th.
TEST_F(TrackRecordTest, SignalsAreTheRedrawsMarksAtTheNewestPoint) {
  for (const bool builtIn : {true, false}) {
    writeFile(builtIn ? std::string(*core::embeddedFile("zhibiao.ini")) : export_());
    const TrackRecord r = computeTrackRecord(path());
    ASSERT_EQ(r.status, TrackStatus::Ok);
    SCOPED_TRACE(r.riqi);
    const auto inTable = [&](const std::vector<TrackPeriod>& periods, std::size_t x) {
      if (builtIn || periods[x].serial % 25 == 0) return true;
      for (std::size_t y = x - 1; y <= x + 1 && y < periods.size(); ++y) {
        const PointMarks& m = periods[y].marks;
        if (m.attention || m.bull || m.buy) return true;
      }
      return false;
    };
    int signals = 0;
    for (std::size_t x = 130; x < r.months.size(); ++x) {
      const TrackPeriod& m = r.months[x];
      if (!inTable(r.months, x)) continue;
      const ChartLayout l = computeChartLayout(store_, m.serial, std::nullopt);
      ASSERT_EQ(l.status, LayoutStatus::Ok);
      bool attention = false, bull = false;
      for (const ChartMark& mark : l.month.marks) {
        if (mark.k != 130 || !mark.shown) continue;
        (mark.kind == MarkKind::Attention ? attention : bull) = true;
      }
      EXPECT_EQ(m.marks.attention, attention) << "month " << m.serial;
      EXPECT_EQ(m.marks.bull, bull) << "month " << m.serial;
      signals += attention + bull;
    }
    for (std::size_t x = 130; x < r.weeks.size(); ++x) {
      const TrackPeriod& w = r.weeks[x];
      if (!inTable(r.weeks, x)) continue;
      if (!w.judged) {
        EXPECT_EQ(w.monthSerial, 0);
        continue;
      }
      // The main window reaches the week with its month following its date.
      const auto month =
          r.months.back().serial + core::monthsBetween(*r.months.back().date, *w.date);
      ASSERT_EQ(w.monthSerial, month);
      const ChartLayout l = computeChartLayout(store_, w.monthSerial, w.serial);
      ASSERT_EQ(l.status, LayoutStatus::Ok);
      bool buy = false;
      for (const ChartMark& mark : l.week.marks) buy |= mark.k == 130 && mark.shown;
      EXPECT_EQ(w.marks.buy, buy) << "week " << w.serial;
      signals += buy;
    }
    EXPECT_GT(signals, 3);
  }
  // In the built-in file the weeks before the 11th month of 2009 have no
  // month window: it would start before January 1999.
  writeFile(*core::embeddedFile("zhibiao.ini"));
  const TrackRecord r = computeTrackRecord(path());
  ASSERT_GT(r.unjudgedWeeks, 0);
  const TrackPeriod& unjudged = r.weeks[130];
  EXPECT_FALSE(unjudged.judged);
  const long month = 168 + core::monthsBetween({2012, 12, 4}, *unjudged.date);
  EXPECT_EQ(computeChartLayout(store_, month, unjudged.serial).status,
            LayoutStatus::FirstMonthUnreadable);
}

// A period's signals and figures never change when the file grows: the
// built-in file (to 2012-12-4, a December in progress) against the export
// to 2026.
TEST_F(TrackRecordTest, LaterDataNeverChangesAnEarlierSignal) {
  writeFile(*core::embeddedFile("zhibiao.ini"));
  const TrackRecord then = computeTrackRecord(path());
  writeFile(export_());
  const TrackRecord now = computeTrackRecord(path());
  const core::Date lastMonth{2012, 12, 1};  // partial in the built-in file
  int compared = 0;
  for (const auto& [thenPeriods, nowPeriods] :
       {std::pair{&then.months, &now.months}, std::pair{&then.weeks, &now.weeks}}) {
    for (std::size_t x = 130; x < thenPeriods->size(); ++x) {
      const TrackPeriod& a = (*thenPeriods)[x];
      const TrackPeriod& b = (*nowPeriods)[x];
      if (*a.date >= lastMonth) break;
      ASSERT_EQ(a.date, b.date);
      EXPECT_EQ(a.judged, b.judged) << a.dateText;
      EXPECT_EQ(a.marks.attention, b.marks.attention) << a.dateText;
      EXPECT_EQ(a.marks.bull, b.marks.bull) << a.dateText;
      EXPECT_EQ(a.marks.buy, b.marks.buy) << a.dateText;
      // A figure known then is the same now.
      const auto same = [](const auto& was, const auto& is) { return !was || was == is; };
      for (std::size_t h = 0; h < 5; ++h) {
        EXPECT_TRUE(same(a.outcome.forward[h], b.outcome.forward[h])) << a.dateText << " " << h;
      }
      EXPECT_TRUE(same(a.outcome.drawdown, b.outcome.drawdown)) << a.dateText;
      EXPECT_TRUE(same(a.outcome.fromBottom, b.outcome.fromBottom)) << a.dateText;
      ++compared;
    }
  }
  EXPECT_GT(compared, 150);
}

}  // namespace
}  // namespace rongfan::trend
