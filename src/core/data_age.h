#pragma once

// How current the indicator data is: the date of its newest record against
// today's date and the outcome of the last data check with the service.
#include <optional>
#include <string>
#include <string_view>

#include "core/dates.h"

namespace rongfan::core {

struct LocalStore;

// The last data check of this run, as far as the one who asks knows it.
enum class DataCheck {
  NeverRan,   // none has ended yet (the first one runs shortly after start)
  Failed,     // the service could not be reached or its data not be taken
  Succeeded,  // the file holds the service's newest data
  Untracked,  // nobody checks (the command line): the date alone counts
};

// Data older than this many days behind today counts as out of date: a week
// of holidays passes without a trading day, a longer gap does not.
inline constexpr long MaxDaysBehind = 7;

struct DataAge {
  bool stale = false;
  std::optional<Date> newest;
  long daysBehind = 0;  // today minus the newest date; 0 without a date
  std::string text;     // "数据截至 2012-12-4", or the notice when stale
};

// The rule. Stale when there is no usable date, when the newest record is
// more than MaxDaysBehind days behind today, or when the last check failed or
// has not run yet. A date after today (a wrong clock) is not behind.
DataAge assessDataAge(std::optional<Date> newest, const Date& today, DataCheck check);

// The outcome a caption of the update window's action button stands for at
// the end of a check: "目前是最新数据" succeeded; "通讯失败" and "请点击此处更新
// 数据" (the service's data could not be taken) failed; a caption of a
// check still running gives no value.
std::optional<DataCheck> dataCheckFromCaption(std::string_view caption);

// The date of the newest record of zhibiao.ini: the later of the newest week
// and the newest month, through GetIniValue. No value when neither can be
// read.
std::optional<Date> newestRecordDate(LocalStore& store);

// Today's date on this computer's clock, local time.
Date localToday();

}  // namespace rongfan::core
