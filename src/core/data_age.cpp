/*
 * Judges how current the indicator data is. newestRecordDate reads the newest week and month
 * records of zhibiao through the store. assessDataAge combines such a date with today's date and
 * the outcome of the last check into a stale flag and a text. dataCheckFromCaption turns an
 * update-window caption into a check outcome, and localToday supplies today's date.
 */
#include "core/data_age.h"

#include <algorithm>
#include <ctime>
#include <utility>

#include "core/indicator_file.h"
#include "core/ini_store.h"

namespace rongfan::core {
namespace {

// Any missing step gives no value: no serial range, a last serial that does not parse, or a record
// with no readable date.
std::optional<Date> newestOf(LocalStore& store, std::string_view section, std::string_view rangeKey,
                             std::string_view prefix) {
  const auto range = ReadSerialRange(store, section, rangeKey);
  const auto last = range ? parseSerial(range->last) : std::nullopt;
  if (!last) return std::nullopt;
  return RecordDate(store.GetIniValue(section, RecordKey(prefix, *last), ""), 1);
}

}  // namespace

DataAge assessDataAge(std::optional<Date> newest, const Date& today, DataCheck check) {
  DataAge age;
  age.newest = newest;
  // Clamped at 0, so a newest date after today gives 0 days. Data 7 days behind is still current
  // (7 is not more than MaxDaysBehind); 8 days makes it old.
  if (newest) age.daysBehind = std::max(0L, daysFromCivil(today) - daysFromCivil(*newest));
  const bool old = !newest || age.daysBehind > MaxDaysBehind;
  const bool unchecked = check == DataCheck::Failed || check == DataCheck::NeverRan;
  age.stale = old || unchecked;

  age.text = newest ? "数据截至 " + formatDate(*newest) : std::string("数据日期不明");
  // Current data returns with the date text only, without the check notice.
  if (!age.stale) return age;
  if (newest && old) age.text += "，已落后 " + std::to_string(age.daysBehind) + " 天";
  switch (check) {
    case DataCheck::Failed:
      age.text += "，尚未更新（无法连接服务）";
      break;
    case DataCheck::NeverRan:
      age.text += "，尚未更新（尚未与服务核对）";
      break;
    // Reached only when the data is old, because a succeeded check alone never makes it stale.
    case DataCheck::Succeeded:
      age.text += "（服务暂无更新的数据）";
      break;
    case DataCheck::Untracked:
      break;
  }
  return age;
}

std::optional<DataCheck> dataCheckFromCaption(std::string_view caption) {
  if (caption == "目前是最新数据") return DataCheck::Succeeded;
  if (caption == "通讯失败" || caption == "请点击此处更新数据") return DataCheck::Failed;
  return std::nullopt;
}

std::optional<Date> newestRecordDate(LocalStore& store) {
  // The base name is switched to zhibiao for the two reads and put back afterwards, and the Batch
  // spans both reads of the cache.
  const std::string base = std::exchange(store.IniBaseName, "zhibiao");
  IniCache::Batch batch(store.cache);
  const auto week = newestOf(store, "zhou", "ZN", "Z");
  const auto month = newestOf(store, "yue", "yN", "y");
  store.IniBaseName = base;
  // Takes the later of the two dates when both are present; otherwise whichever one exists.
  if (week && month) return std::max(*week, *month);
  return week ? week : month;
}

Date localToday() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  // tm_year counts years from 1900 and tm_mon counts from 0, hence the two offsets.
  return Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace rongfan::core
