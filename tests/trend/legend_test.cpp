#include "trend/legend.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>

#include "core/data_dir.h"
#include "core/embedded_files.h"
#include "core/gbk.h"
#include "core/ini_store.h"
#include "support/temp_dir.h"
#include "trend/chart_layout.h"

namespace rongfan::trend {
namespace {

std::string principleText() { return core::gbkToUtf8(*core::embeddedFile("yuanli.txt")); }

// What the charts draw over the default data: the dot colours and the mark
// captions of many windows.
struct Drawn {
  std::set<int> dotColours;
  std::set<std::string> captions;
};

Drawn drawnByTheDefaultData() {
  const test::TempDir temp("rongfan-legend");
  core::LocalStore store;
  store.DataDir = temp.utf8() + "/";
  core::writeFileAtomically(store.DataDir + "zhibiao.ini", *core::embeddedFile("zhibiao.ini"));
  Drawn drawn;
  for (long week = 145; week <= 298; week += 4) {
    const ChartLayout l = computeChartLayout(store, 168 - (298 - week) * 12 / 52, week);
    if (l.status != LayoutStatus::Ok) return {};
    for (const PeriodChart* chart : {&l.month, &l.week}) {
      for (const ChartPoint& p : chart->points) {
        drawn.dotColours.insert(p.indexColour);
        drawn.dotColours.insert(p.indicatorColour);
      }
      for (const ChartMark& m : chart->marks) {
        if (m.shown && !m.caption.empty()) drawn.captions.insert(m.caption);
      }
    }
  }
  return drawn;
}

TEST(Legend, NamesEverySignTheChartsDrawInTheirColours) {
  const Drawn drawn = drawnByTheDefaultData();
  ASSERT_EQ(drawn.captions, (std::set<std::string>{"牛↑", "黄点坚决买入"}));
  ASSERT_EQ(drawn.dotColours, (std::set<int>{Blue, Red, Yellow}));

  const auto& legend = chartLegend();
  ASSERT_EQ(legend.size(), 4u);
  EXPECT_EQ(legend[0].symbol, "●");
  EXPECT_EQ(legend[0].colour, Red);
  EXPECT_EQ(legend[1].symbol, "●");
  EXPECT_EQ(legend[1].colour, Yellow);
  std::set<std::string> captions;
  for (const LegendEntry& e : legend) {
    if (e.symbol != "●") {
      captions.insert(e.symbol);
      EXPECT_EQ(e.colour, Yellow) << e.symbol;
    }
  }
  EXPECT_EQ(captions, drawn.captions);
}

// The legend and the principle text say the same, and the text promises no
// sign the charts do not draw (it once spoke of a "关注" beside the first red
// dot, a mark the charts draw without a caption).
TEST(Legend, AgreesWithThePrincipleText) {
  const std::string text = principleText();
  const std::string details = legendDetails();
  for (const LegendEntry& e : chartLegend()) {
    const std::string name = e.symbol == "●" ? e.text.substr(0, e.text.find("：")) : e.symbol;
    EXPECT_NE(text.find(name), std::string::npos) << name;
    EXPECT_NE(details.find(name), std::string::npos) << name;
  }
  // Thresholds of the legend's details as the text gives them.
  for (const char* rule : {"月线指标高于70", "周线指标达到85", "月线指标高于85"}) {
    EXPECT_NE(text.find(rule), std::string::npos) << rule;
    EXPECT_NE(details.find(rule), std::string::npos) << rule;
  }

  // Every quoted sign of the text is one the charts draw, or a word or
  // button of the program.
  const std::set<std::string> known{"元气", "牛↑", "黄点坚决买入", "刷新数据Refresh"};
  const std::regex quoted("“([^”]*)”");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), quoted);
       it != std::sregex_iterator(); ++it) {
    EXPECT_TRUE(known.count((*it)[1].str())) << (*it)[1].str();
  }
  // What the charts really show: 88 months and 101 weeks of the 131.
  EXPECT_NE(text.find("88个月"), std::string::npos);
  EXPECT_NE(text.find("101周"), std::string::npos);
}

}  // namespace
}  // namespace rongfan::trend
