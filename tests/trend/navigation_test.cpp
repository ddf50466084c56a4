#include "trend/navigation.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "core/data_dir.h"
#include "core/embedded_files.h"
#include "core/ini_store.h"
#include "support/temp_dir.h"
#include "trend/embedded_release.h"

namespace rongfan::trend {
namespace {

namespace fs = std::filesystem;

// A navigator over a data folder of its own, recording what it asks of the
// window.
class NavigationTest : public testing::Test {
 protected:
  void SetUp() override { store_.DataDir = dir_.string() + "/"; }

  PeriodNavigator& navigator() {
    if (!nav_) {
      nav_ = std::make_unique<PeriodNavigator>(
          store_, NavigationHooks{
                      nullptr,
                      [this] { ++redraws; },
                      [this] {
                        ++repairs;
                        return repairStarts;
                      },
                      [this] {
                        ++releases;
                        if (releaseWorks)
                          releaseEmbeddedFile(store_.DataDir, "zhibiao.ini", "zhibiao.ini");
                        return true;
                      },
                      [this](const std::string& text) { messages.push_back(text); },
                  });
    }
    return *nav_;
  }
  const PeriodState& state() { return navigator().state(); }

  void writeFile(const std::string& bytes) {
    ASSERT_TRUE(core::writeFileAtomically(store_.DataDir + "zhibiao.ini", bytes));
  }
  void writeDefault() { writeFile(std::string(*core::embeddedFile("zhibiao.ini"))); }
  // The default file with the line of `key` replaced by `line` (records and
  // range keys are ASCII, so the GBK bytes can be edited as they are).
  void writeDefaultWith(const std::string& key, const std::string& line) {
    const std::string text(*core::embeddedFile("zhibiao.ini"));
    writeFile(std::regex_replace(text, std::regex("\\n" + key + "=[^\\r\\n]*"), "\n" + line));
  }

  // What the window does at load.
  void load() {
    navigator().setPopupFlag(std::string(PopupSuppressed));
    navigator().newestClose();
  }

  test::TempDir temp_{"rongfan-nav"};
  fs::path dir_ = temp_.path();
  core::LocalStore store_;
  std::unique_ptr<PeriodNavigator> nav_;
  bool releaseWorks = true;
  bool repairStarts = true;
  int redraws = 0;
  int repairs = 0;
  int releases = 0;
  std::vector<std::string> messages;
};

TEST_F(NavigationTest, DefaultFileBackForwardAndNewest) {
  writeDefault();
  load();
  EXPECT_EQ(state().weekSerial, 298);
  EXPECT_EQ(state().monthSerial, 168);
  EXPECT_EQ(state().weekDate, "2012-12-4");
  EXPECT_EQ(state().monthDate, "2012-12-4");
  EXPECT_FALSE(state().newestEnabled);
  EXPECT_EQ(state().popupFlag, PopupAllowed);
  EXPECT_EQ(redraws, 1);
  EXPECT_TRUE(messages.empty());

  // Back a month: week 294 of 2012-11-9 is one calendar month before the
  // month's date, so the month follows to 167.
  navigator().backOneMonth();
  EXPECT_EQ(state().weekSerial, 294);
  EXPECT_EQ(state().weekDate, "2012-11-9");
  EXPECT_EQ(state().monthSerial, 167);
  EXPECT_EQ(state().monthDate, "2012-11-30");
  EXPECT_TRUE(state().newestEnabled);
  EXPECT_EQ(redraws, 2);

  navigator().forwardOneMonth();
  EXPECT_EQ(state().weekSerial, 298);
  EXPECT_EQ(state().monthSerial, 168);
  EXPECT_TRUE(state().newestEnabled);
  EXPECT_EQ(redraws, 3);

  // Nothing changed since: a message and no redraw.
  navigator().newestClose();
  EXPECT_EQ(messages, std::vector<std::string>{"已经是本周"});
  EXPECT_EQ(redraws, 3);
  EXPECT_FALSE(state().newestEnabled);

  navigator().forwardOneMonth();
  EXPECT_EQ(messages.back(), "已经是最后一月");
  EXPECT_EQ(state().weekSerial, 298);
  EXPECT_FALSE(state().newestEnabled);
  EXPECT_EQ(redraws, 3);
  EXPECT_EQ(repairs, 0);
}

TEST_F(NavigationTest, SignalJumpAndTheEarliestWeek) {
  writeDefault();
  load();
  navigator().jumpToSignal(0);
  EXPECT_EQ(state().weekSerial, 145);
  EXPECT_EQ(state().weekDate, "2009-12-4");
  // 36 calendar months before 2012-12-4.
  EXPECT_EQ(state().monthSerial, 132);
  EXPECT_EQ(state().monthDate, "2009-12-31");
  EXPECT_TRUE(state().newestEnabled);

  // 145 - 143 is above the first week (1): allowed; 144 - 143 is not.
  navigator().backOneMonth();
  EXPECT_EQ(state().weekSerial, 141);
  EXPECT_TRUE(messages.empty());
  navigator().setWeekSerial(144);
  const int before = redraws;
  navigator().backOneMonth();
  EXPECT_EQ(state().weekSerial, 144);
  EXPECT_EQ(messages, std::vector<std::string>{"抱歉，没有更早的记录"});
  EXPECT_EQ(redraws, before);

  // The other two signals.
  navigator().jumpToSignal(1);
  EXPECT_EQ(state().weekSerial, 193);
  EXPECT_EQ(state().weekDate, "2010-11-12");
  navigator().jumpToSignal(2);
  EXPECT_EQ(state().weekSerial, 258);
  EXPECT_EQ(state().weekDate, "2012-2-24");
}

TEST_F(NavigationTest, MovesBeforeAnyNewestCloseStartFromTheNewest) {
  writeDefault();
  navigator().backOneMonth();
  EXPECT_EQ(state().weekSerial, 294);
  EXPECT_EQ(state().monthSerial, 167);
  // The newest close run first was internal: no "已经是本周" and no redraw
  // of its own beyond the first.
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(redraws, 2);
}

TEST_F(NavigationTest, MissingFileIsReleasedOnce) {
  load();
  EXPECT_EQ(releases, 1);
  EXPECT_EQ(state().weekSerial, 298);
  EXPECT_EQ(redraws, 1);
  EXPECT_TRUE(messages.empty());
}

TEST_F(NavigationTest, ReleaseThatCannotHelpIsReportedNotRepeated) {
  releaseWorks = false;
  navigator().newestClose();
  EXPECT_EQ(releases, 1);
  EXPECT_EQ(messages, std::vector<std::string>{unwritableDataMessage(store_.DataDir)});
  EXPECT_NE(messages[0].find(store_.DataDir), std::string::npos);
  EXPECT_EQ(redraws, 0);
  EXPECT_FALSE(state().weekSerial);
  EXPECT_EQ(state().popupFlag, PopupAllowed);

  // A move asks for the newest close once more, and again only once.
  navigator().backOneMonth();
  EXPECT_EQ(releases, 2);
  EXPECT_EQ(messages.size(), 2u);
  EXPECT_EQ(repairs, 0);
}

// A file that is there but cannot be read may hold the user's newer data:
// it is named, and the built-in copy does not take its place.
TEST_F(NavigationTest, AnUnreadableFileIsNamedNotReleasedOver) {
  const std::string path = store_.DataDir + "zhibiao.ini";
#ifdef _WIN32
  // Windows has no FIFOs; a folder in the file's place cannot be read either.
  ASSERT_TRUE(fs::create_directory(path));
#else
  ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
#endif
  load();
  EXPECT_EQ(releases, 0);
  EXPECT_EQ(messages, std::vector<std::string>{"无法读取数据文件 " + path + "：不是普通文件"});
#ifdef _WIN32
  EXPECT_TRUE(fs::is_directory(path));
#else
  EXPECT_TRUE(fs::is_fifo(path));
#endif
  EXPECT_EQ(redraws, 0);
}

TEST_F(NavigationTest, DamagedRecordsLeadToTheRepair) {
  const struct {
    const char* key;
    const char* line;
  } cases[] = {
      {"z298", "z298=garbage"},  // no field markers
      {"z298", "z298="},         // empty
      {"y168", "y168=2012-12-4 1975"},
      {"zn", "zn="},  // no week range
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    writeDefaultWith(c.key, c.line);
    nav_.reset();
    redraws = repairs = 0;
    messages.clear();
    load();
    EXPECT_EQ(repairs, 1);
    EXPECT_EQ(redraws, 0);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(state().popupFlag, PopupAllowed);
  }

  // A step onto a damaged week keeps the serial it reached and repairs.
  writeDefaultWith("z294", "z294=nothing here");
  nav_.reset();
  redraws = repairs = 0;
  load();
  navigator().backOneMonth();
  EXPECT_EQ(state().weekSerial, 294);
  EXPECT_EQ(state().weekDate, "2012-12-4");
  EXPECT_EQ(repairs, 1);
  EXPECT_EQ(redraws, 1);
}

TEST_F(NavigationTest, WeekDateRuleNeedsDates) {
  writeDefault();
  load();
  navigator().setWeekDate("2012-9-28");
  EXPECT_EQ(state().monthSerial, 165);
  // MonthDate stays, so the next date counts from 2012-12-4 again.
  navigator().setWeekDate("2012-10-5");
  EXPECT_EQ(state().monthSerial, 163);
  for (const char* text : {"", "abc", "2012-13-1", "2012-10"}) {
    navigator().setWeekDate(text);
    EXPECT_EQ(state().monthSerial, 163) << text;
    EXPECT_EQ(state().weekDate, text);
  }
}

TEST_F(NavigationTest, ForwardComparesSerialsAsNumbers) {
  writeFile(
      "[yue]\r\nyn=1to1\r\ny1=1:2012-12-4 2:1 3:1 4:1 5:2000 6:1 7:50 8:\r\n"
      "[zhou]\r\nzn=990to1002\r\n"
      "z999=1:2012-11-9 2:1 3:1 4:1 5:2000 6:1 7:50 8:\r\n"
      "z1003=1:2012-12-7 2:1 3:1 4:1 5:2000 6:1 7:50 8:\r\n");
  navigator().setMonthSerial(1);
  navigator().setMonthDate("2012-12-4");
  navigator().setWeekSerial(999);
  navigator().forwardOneMonth();
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(state().weekSerial, 1003);
  EXPECT_EQ(state().weekDate, "2012-12-7");
  EXPECT_EQ(redraws, 1);
}

}  // namespace
}  // namespace rongfan::trend
