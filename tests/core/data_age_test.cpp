#include "core/data_age.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/ini_store.h"
#include "support/temp_dir.h"

namespace rongfan::core {
namespace {

constexpr Date Today{2026, 12, 12};

TEST(DataAge, RuleOverDateTodayAndLastCheck) {
  struct Case {
    std::optional<Date> newest;
    DataCheck check;
    bool stale;
    const char* text;
  } cases[] = {
      // Within a week of today and checked: quiet.
      {Date{2026, 12, 11}, DataCheck::Succeeded, false, "数据截至 2026-12-11"},
      {Date{2026, 12, 5}, DataCheck::Succeeded, false, "数据截至 2026-12-5"},  // 7 days: still fine
      {Date{2026, 12, 5}, DataCheck::Untracked, false, "数据截至 2026-12-5"},
      // One day more is behind, whether the service has newer data or not.
      {Date{2026, 12, 4}, DataCheck::Succeeded, true,
       "数据截至 2026-12-4，已落后 8 天（服务暂无更新的数据）"},
      {Date{2026, 12, 4}, DataCheck::Untracked, true, "数据截至 2026-12-4，已落后 8 天"},
      // Recent data, but the check failed or has not ended: not known to be current.
      {Date{2026, 12, 11}, DataCheck::Failed, true,
       "数据截至 2026-12-11，尚未更新（无法连接服务）"},
      {Date{2026, 12, 11}, DataCheck::NeverRan, true,
       "数据截至 2026-12-11，尚未更新（尚未与服务核对）"},
      // The built-in data without the service.
      {Date{2012, 12, 4}, DataCheck::Failed, true,
       "数据截至 2012-12-4，已落后 5121 天，尚未更新（无法连接服务）"},
      // A clock behind the data is not a reason to warn.
      {Date{2027, 1, 5}, DataCheck::Succeeded, false, "数据截至 2027-1-5"},
      // No readable date at all.
      {std::nullopt, DataCheck::Succeeded, true, "数据日期不明（服务暂无更新的数据）"},
      {std::nullopt, DataCheck::Untracked, true, "数据日期不明"},
  };
  for (const Case& c : cases) {
    const DataAge age = assessDataAge(c.newest, Today, c.check);
    const std::string what = c.newest ? formatDate(*c.newest) : std::string("no date");
    EXPECT_EQ(age.stale, c.stale) << what;
    EXPECT_EQ(age.text, c.text) << what;
    EXPECT_EQ(age.newest, c.newest);
  }
  // Across a year end and a leap day.
  EXPECT_EQ(assessDataAge(Date{2024, 2, 28}, Date{2024, 3, 1}, DataCheck::Succeeded).daysBehind, 2);
  EXPECT_EQ(assessDataAge(Date{2025, 12, 31}, Date{2026, 1, 8}, DataCheck::Succeeded).daysBehind,
            8);
}

TEST(DataAge, OutcomeOfTheUpdateWindowsCaption) {
  EXPECT_EQ(dataCheckFromCaption("目前是最新数据"), DataCheck::Succeeded);
  EXPECT_EQ(dataCheckFromCaption("通讯失败"), DataCheck::Failed);
  EXPECT_EQ(dataCheckFromCaption("请点击此处更新数据"), DataCheck::Failed);
  for (const char* running :
       {"数据通讯中。。。", "正在更新", "数据刷新中。。。", "正在修复中。。。", ""}) {
    EXPECT_EQ(dataCheckFromCaption(running), std::nullopt) << running;
  }
}

TEST(DataAge, NewestRecordIsTheLaterOfWeekAndMonth) {
  const test::TempDir temp("rongfan-age");
  const std::filesystem::path dir = temp.path();
  LocalStore store;
  store.DataDir = temp.utf8() + "/";
  store.IniBaseName = "wenda";
  const auto write = [&](const char* text) {
    std::ofstream(dir / "zhibiao.ini", std::ios::binary | std::ios::trunc) << text;
  };
  const char* month = "[yue]\r\nyn=1to2\r\ny2=1:2026-11-30 2:1 3:1 4:1 5:1 6:1 7:2 8:\r\n";

  // The partial week of the newest day is later than the month's record.
  write((std::string(month) + "[zhou]\r\nzn=1to3\r\nz3=1:2026-12-4 2:1 3:1 4:1 5:1 6:1 7:2 8:\r\n")
            .c_str());
  EXPECT_EQ(newestRecordDate(store), (Date{2026, 12, 4}));
  EXPECT_EQ(store.IniBaseName, "wenda");  // the caller's file stays selected

  // A broken week range leaves the month; nothing readable gives no date.
  write((std::string(month) + "[zhou]\r\nzn=\r\n").c_str());
  EXPECT_EQ(newestRecordDate(store), (Date{2026, 11, 30}));
  write("[yue]\r\nyn=1to2\r\ny2=garbage\r\n");
  EXPECT_EQ(newestRecordDate(store), std::nullopt);
}

}  // namespace
}  // namespace rongfan::core
