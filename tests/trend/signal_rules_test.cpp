#include "trend/signal_rules.h"

#include <gtest/gtest.h>

#include <vector>

namespace rongfan::trend {
namespace {

// A window of `n` points from serial `first`, all in October 2008 with t = 50
// (no rule fires at 50); tests then set the values that matter.
std::vector<RuleInput> window(int n, double first = 100, double t = 50) {
  std::vector<RuleInput> w;
  for (int k = 0; k < n; ++k) w.push_back({first + k, core::Date{2008, 10, 31}, t});
  return w;
}

std::vector<int> indexColours(const RuleRun& run) {
  std::vector<int> c;
  for (const auto& p : run.points) c.push_back(p.indexColour);
  return c;
}

TEST(MonthlyRules, BothSignalRulesFireAndListTheMonthTwice) {
  auto w = window(14);
  w[13].t = 86;  // i = LastChangeSerial + 13 with Vigor 1
  const RuleRun run = runMonthlyRules(w);
  EXPECT_EQ(run.points[13].indicatorColour, Yellow);
  EXPECT_EQ(run.points[13].vigor, 1);
  EXPECT_EQ(run.signalList, "#200810#200810");
}

TEST(MonthlyRules, ThresholdsAreStrictAndCountFromTheWindowStart) {
  struct Case {
    int k;
    double t;
    bool red;
    bool yellow;
  } cases[] = {
      {12, 75, false, false},                         // i = s + 12 is not above s + 12
      {13, 75, true, false},                          // first possible red
      {13, 70, false, false},                         // 70 is not above 70
      {2, 86, true, true},                            // first possible yellow: i > s + 1
      {1, 86, false, false},  {5, 85, false, false},  // 85 is not above 85
  };
  for (const Case& c : cases) {
    auto w = window(c.k + 1);
    w[c.k].t = c.t;
    const RuleRun run = runMonthlyRules(w);
    SCOPED_TRACE(testing::Message() << "k=" << c.k << " t=" << c.t);
    EXPECT_EQ(run.points[c.k].indexColour == Red || run.points[c.k].indexColour == Yellow, c.red);
    EXPECT_EQ(run.points[c.k].indicatorColour == Yellow, c.yellow);
  }
}

TEST(MonthlyRules, VigorFallsClampsAndRecovers) {
  auto w = window(40);
  for (int k = 1; k <= 5; ++k) w[k].t = 5;  // five lows: 0.75, 0.5, 0.25, 0, 0
  w[12].t = 75;                             // i = last change + 7 > +5: +0.5
  w[16].t = 90;                             // i = last change + 4 > +2: back to 1
  const RuleRun run = runMonthlyRules(w);
  EXPECT_EQ(run.points[4].vigor, 0);
  EXPECT_EQ(run.points[5].vigor, 0);
  EXPECT_EQ(run.points[5].lastChangeSerial, 105);
  EXPECT_EQ(run.points[12].vigor, 0.5);
  EXPECT_EQ(run.points[12].lastChangeSerial, 112);
  EXPECT_EQ(run.points[16].vigor, 1);
  // The point whose rule moved LastChangeSerial to itself cannot signal.
  EXPECT_EQ(run.points[16].indexColour, Blue);
  EXPECT_EQ(run.points[16].indicatorColour, Blue);
}

TEST(MonthlyRules, PointsWithoutIndicatorTakePartInNoRule) {
  auto w = window(20);
  w[14].t.reset();
  w[15].t = 5;
  w[15].t.reset();
  const RuleRun run = runMonthlyRules(w);
  EXPECT_EQ(run.points[15].vigor, 1);
  EXPECT_EQ(run.points[15].lastChangeSerial, 100);
  EXPECT_EQ(run.points[15].indexColour, Blue);
}

TEST(MonthlyMarks, AttentionMarksAtTheFirstOfNearbyReds) {
  struct Case {
    std::vector<int> redAt;
    std::vector<int> marksAt;
  } cases[] = {
      {{20, 21, 22}, {20}},  // three in a row: one mark
      {{20, 22}, {20}},      // red, blue, red: the second sees a red two back
      {{20, 23}, {20, 23}},  // red, blue, blue, red: two marks
  };
  for (const Case& c : cases) {
    auto w = window(30);
    for (int k : c.redAt) w[k].t = 75;
    const RuleRun run = runMonthlyRules(w);
    std::vector<int> got;
    for (const auto& m : run.marks) {
      EXPECT_EQ(m.kind, MarkKind::Attention);
      got.push_back(m.k);
    }
    EXPECT_EQ(got, c.marksAt);
  }
}

TEST(MonthlyMarks, BullMarkTurnsTheIndexDotYellowAndSilencesTheNextAttention) {
  auto w = window(30);
  w[20].t = 86;  // red index, yellow indicator
  w[21].t = 86;  // follows a yellow indicator dot: no second bull mark
  w[22].t = 75;  // red, but the point before it is red
  const RuleRun run = runMonthlyRules(w);
  ASSERT_EQ(run.marks.size(), 2u);
  EXPECT_EQ(run.marks[0].kind, MarkKind::Attention);
  EXPECT_EQ(run.marks[0].k, 20);
  EXPECT_EQ(run.marks[1].kind, MarkKind::Bull);
  EXPECT_EQ(run.marks[1].k, 20);
  EXPECT_EQ(run.marks[1].slot, 1);
  EXPECT_EQ(indexColours(run)[20], Yellow);
  EXPECT_EQ(indexColours(run)[21], Red);
}

TEST(MonthlyMarks, MarksBeyondEighteenSlotsAreNotShown) {
  auto w = window(131);
  for (int k = 13; k < 131; k += 3) w[k].t = 75;  // a red every third point: 40 marks
  const RuleRun run = runMonthlyRules(w);
  ASSERT_GT(run.marks.size(), 18u);
  EXPECT_TRUE(run.marks[17].shown);
  EXPECT_FALSE(run.marks[18].shown);
  EXPECT_EQ(run.marks[18].slot, 18);
}

TEST(WeeklyRules, VigorIsPlainDoubleArithmetic) {
  auto w = window(60);
  w[11].t = 20;  // i > last change + 10: -0.1
  w[22].t = 20;
  w[33].t = 20;
  const RuleRun run = runWeeklyRules(w, "");
  EXPECT_EQ(run.points[33].vigor, 1.0 - 0.1 - 0.1 - 0.1);
  EXPECT_NE(run.points[33].vigor, 0.7);
  EXPECT_EQ(run.points[33].lastChangeSerial, 133);
}

TEST(WeeklyRules, HighThresholdIsSinglePrecision84point9) {
  for (double t : {84.0, 85.0}) {
    auto w = window(10);
    w[6].t = t;
    const RuleRun run = runWeeklyRules(w, "");
    EXPECT_EQ(run.points[6].indexColour, t >= 85 ? Red : Blue) << t;
  }
  auto w = window(10);
  w[4].t = 90;  // i = last change + 4: not yet
  w[5].t = 90;  // i = last change + 5: inclusive
  const RuleRun run = runWeeklyRules(w, "");
  EXPECT_EQ(run.points[4].indexColour, Blue);
  EXPECT_EQ(run.points[5].indexColour, Red);
}

TEST(WeeklyRules, YellowWhenTheMonthTextOccursAnywhereInTheSignalList) {
  struct Case {
    const char* signalList;
    int index;
  } cases[] = {
      {"#201010", Yellow},  // "20101" is inside "#201010": a plain substring test
      {"#20091#20102", Red},
      {"", Red},
  };
  for (const Case& c : cases) {
    auto w = window(10);
    for (auto& p : w) p.date = core::Date{2010, 1, 8};
    w[6].t = 88;
    const RuleRun run = runWeeklyRules(w, c.signalList);
    EXPECT_EQ(run.points[6].indexColour, c.index) << c.signalList;
    EXPECT_EQ(run.points[6].indicatorColour, Red);
  }
}

TEST(WeeklyMarks, BuyDotAtTheFirstOfYellowIndexDotsAndTenSlots) {
  auto w = window(131);
  for (auto& p : w) p.date = core::Date{2010, 10, 8};
  for (int k = 10; k < 131; k += 3) w[k].t = 90;
  const RuleRun run = runWeeklyRules(w, "#201010");
  ASSERT_GT(run.marks.size(), 10u);
  EXPECT_EQ(run.marks[0].k, 10);
  EXPECT_EQ(run.marks[0].kind, MarkKind::Buy);
  EXPECT_TRUE(run.marks[9].shown);
  EXPECT_FALSE(run.marks[10].shown);

  auto two = window(20);
  for (auto& p : two) p.date = core::Date{2010, 10, 8};
  two[10].t = 90;
  two[11].t = 90;  // yellow after yellow: no second buy dot
  EXPECT_EQ(runWeeklyRules(two, "#201010").marks.size(), 1u);
}

}  // namespace
}  // namespace rongfan::trend
