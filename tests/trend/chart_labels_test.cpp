#include "trend/chart_labels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "core/data_dir.h"
#include "core/dates.h"
#include "core/embedded_files.h"
#include "core/ini_store.h"
#include "support/temp_dir.h"

namespace rongfan::trend {
namespace {

// Digits of about 7 by 10 pixels, in twips.
LabelFrame frameOf(int width, int height) {
  LabelFrame f;
  f.width = width;
  f.height = height;
  f.caption = TwipsBox{0, 0, 1500, 270};
  f.textWidth = [](std::string_view text) { return static_cast<int>(text.size()) * 105; };
  f.textHeight = 150;
  return f;
}

std::vector<std::optional<double>> ysOf(const PeriodChart& chart) {
  std::vector<std::optional<double>> ys;
  for (const ChartLine& line : chart.gridlines) ys.push_back(line.y);
  return ys;
}

class DefaultFileLabels : public testing::Test {
 protected:
  void SetUp() override {
    store_.DataDir = temp_.utf8() + "/";
    ASSERT_TRUE(core::writeFileAtomically(store_.DataDir + "zhibiao.ini",
                                          *core::embeddedFile("zhibiao.ini")));
  }

  test::TempDir temp_{"rongfan-labels"};
  core::LocalStore store_;
};

TEST_F(DefaultFileLabels, YearTicksAtTheFirstPeriodOfEachYear) {
  const ChartLayout l = computeChartLayout(store_, 168, 298);
  ASSERT_EQ(l.status, LayoutStatus::Ok);
  // Months y38 (2002-2) to y168: every January from 2003 on.
  const auto months = yearTicks(l.month);
  ASSERT_EQ(months.size(), 10u);
  EXPECT_EQ(months.front(), (YearTick{11, 4400 + 50 * (49 - 168), 2003}));
  for (const YearTick& t : months) {
    EXPECT_EQ(l.month.points[t.k].date.substr(0, 7), std::to_string(t.year) + "-1-") << t.year;
  }
  // Weeks z168 (2010-5-21) to z298: the first weeks of 2011 and 2012.
  const auto weeks = yearTicks(l.week);
  ASSERT_EQ(weeks.size(), 2u);
  EXPECT_EQ(weeks[0], (YearTick{33, 10100 + 100 * (201 - 298), 2011}));
  EXPECT_EQ(l.week.points[weeks[0].k].date, "2011-1-7");
  EXPECT_EQ(weeks[1].year, 2012);
  EXPECT_EQ(l.week.points[weeks[1].k - 1].date.substr(0, 4), "2011");
}

// Over many windows of the default data: no label covers a dot, a mark's
// caption, the frame's caption or another label; labels sit beside their
// line or tick; nearly every line and tick inside the frame gets one (a
// tick among dots and marks on the bottom edge may stay alone).
TEST_F(DefaultFileLabels, LabelsFindFreePlacesBesideTheirLinesAndTicks) {
  struct Pane {
    const char* name;
    bool monthly;
    ChartPane pane;
    LabelFrame frame;
  };
  const Pane panes[] = {
      {"month closes", true, ChartPane::Close, frameOf(4575, CloseFrameHeight)},
      {"month indicator", true, ChartPane::Indicator, frameOf(4575, IndicatorFrameHeight)},
      {"week closes", false, ChartPane::Close, frameOf(10335, CloseFrameHeight)},
      {"week indicator", false, ChartPane::Indicator, frameOf(10335, IndicatorFrameHeight)},
  };
  int levelLabels = 0;
  int yearLabels = 0;
  int alone = 0;
  std::set<int> years;
  for (long week = 145; week <= 298; week += 9) {
    const long month = 168 - (298 - week) * 12 / 52;
    const ChartLayout l = computeChartLayout(store_, month, week);
    ASSERT_EQ(l.status, LayoutStatus::Ok) << week;
    for (const Pane& p : panes) {
      const PeriodChart& chart = p.monthly ? l.month : l.week;
      SCOPED_TRACE(std::string(p.name) + " week " + std::to_string(week));
      const auto labels = placeAxisLabels(chart, p.pane, ysOf(chart), p.frame);
      const auto areas = drawnAreas(chart, p.pane);
      std::vector<TwipsBox> placed;
      for (const AxisLabel& label : labels) {
        if (!label.box) {
          EXPECT_EQ(label.kind, AxisLabel::Kind::Year) << label.text;
          ++alone;
          continue;
        }
        const TwipsBox& b = *label.box;
        EXPECT_GE(b.left, p.frame.border);
        EXPECT_LE(b.right(), p.frame.width - p.frame.border);
        EXPECT_GE(b.top, p.frame.border);
        EXPECT_LE(b.bottom(), p.frame.height - p.frame.border);
        EXPECT_FALSE(b.intersects(p.frame.caption)) << label.text;
        for (const TwipsBox& a : areas) EXPECT_FALSE(b.intersects(a)) << label.text;
        for (const TwipsBox& other : placed) EXPECT_FALSE(b.intersects(other)) << label.text;
        placed.push_back(b);
        if (label.kind == AxisLabel::Kind::Level) {
          ++levelLabels;
          EXPECT_EQ(label.text, std::to_string(label.value));
          const bool above = b.bottom() <= label.lineY && label.lineY - b.bottom() <= 16;
          const bool below = b.top >= label.lineY && b.top - label.lineY <= 16;
          EXPECT_TRUE(above || below) << label.text << " at " << b.top << ", line " << label.lineY;
        } else {
          ++yearLabels;
          years.insert(label.value);
          // Beside its tick, or not far from it where dots crowd the edge.
          const int aside = std::max(b.left - label.tickX, label.tickX - b.right());
          EXPECT_GE(aside, 15) << label.text;
          EXPECT_LE(aside, 15 + 600) << label.text;
          EXPECT_GE(b.top, p.frame.height - p.frame.border - 15 - 150 * 3) << label.text;
        }
      }
      // Lines off the frame get no label; those on it get one each.
      int inside = 0;
      for (const ChartLine& line : chart.gridlines) {
        if (p.pane == ChartPane::Close && line.y && *line.y >= p.frame.border &&
            *line.y <= p.frame.height - p.frame.border) {
          ++inside;
        }
      }
      int levels = 0;
      for (const AxisLabel& label : labels) levels += label.kind == AxisLabel::Kind::Level;
      EXPECT_EQ(levels, inside);
    }
  }
  EXPECT_GT(levelLabels, 40);
  EXPECT_GT(yearLabels, 40);
  EXPECT_LE(alone * 5, yearLabels) << alone << " ticks without a year";
  EXPECT_EQ(*years.begin(), 2003);
  EXPECT_EQ(*years.rbegin(), 2012);
}

// A small chart whose dots sit where the labels would go first.
TEST(AxisLabels, DotsPushLabelsAsideAndAFullyCoveredLineGetsNone) {
  PeriodChart chart;
  for (int k = 0; k < 3; ++k) {
    ChartPoint p;
    p.k = k;
    p.left = 4000 + 600 * k;
    p.date = k < 2 ? "2011-12-30" : "2012-1-6";
    p.closeTop = 3000;
    p.indicatorTop = 3000;
    chart.points.push_back(p);
  }
  // A dot of the new year right on the year label's first place, right of the tick.
  ChartPoint blocker = chart.points[2];
  blocker.k = 3;
  blocker.date = "2012-1-13";
  blocker.left = 5250 + 15;
  blocker.closeTop = CloseFrameHeight - 30 - 15 - 150;
  chart.points.push_back(blocker);
  chart.gridlines = {ChartLine{2500, 1000, 100, 10100, 0, true},
                     ChartLine{3000, 6000, 100, 10100, 0, true}};  // below the frame
  LabelFrame frame = frameOf(10335, CloseFrameHeight);
  frame.caption = TwipsBox{0, 0, 1500, 1200};  // over the left end of the 2500 line

  const auto labels = placeAxisLabels(chart, ChartPane::Close, ysOf(chart), frame);
  ASSERT_EQ(labels.size(), 2u);  // the 3000 line is off the frame
  EXPECT_EQ(labels[0].text, "2500");
  ASSERT_TRUE(labels[0].box);
  EXPECT_GE(labels[0].box->left, 1500);  // slid past the caption along its line
  EXPECT_EQ(labels[1].text, "2012");
  EXPECT_EQ(labels[1].tickX, 5250);
  ASSERT_TRUE(labels[1].box);
  EXPECT_EQ(labels[1].box->right(), 5250 - 15);  // left of the tick instead

  // What the caller keeps free (a caption's glyphs), and room around the
  // dots (for rings), push the labels further.
  frame.alsoTaken = {*labels[0].box};
  frame.clearance = 200;
  const auto kept = placeAxisLabels(chart, ChartPane::Close, ysOf(chart), frame);
  ASSERT_TRUE(kept[0].box && kept[1].box);
  EXPECT_FALSE(kept[0].box->intersects(*labels[0].box));
  const TwipsBox ringRoom{blocker.left - 200, blocker.closeTop - 200, 120 + 400, 105 + 400};
  EXPECT_FALSE(kept[1].box->intersects(ringRoom));
  frame.alsoTaken.clear();
  frame.clearance = 0;

  // Dots all along the line above and below it: the line stays unlabelled.
  for (int x = 0; x < 10335; x += 100) {
    ChartPoint p;
    p.left = x;
    p.closeTop = 1000 - 120;
    chart.points.push_back(p);
    p.closeTop = 1000 + 60;
    chart.points.push_back(p);
  }
  const auto crowded = placeAxisLabels(chart, ChartPane::Close, ysOf(chart), frame);
  EXPECT_FALSE(crowded[0].box.has_value());
}

}  // namespace
}  // namespace rongfan::trend
