#include "trend/navigation.h"

#include "core/dates.h"
#include "core/indicator_file.h"
#include "core/ini_store.h"

namespace rongfan::trend {
namespace {

// Four weeks make the month step; 143 weeks back must still be on file, so a
// window of 131 weeks plus the step never starts before the first record.
constexpr long MonthStepWeeks = 4;
constexpr long EarliestMargin = 143;

std::optional<long> rangeEnd(core::LocalStore& store, std::string_view section,
                             std::string_view key, bool last) {
  const auto range = core::ReadSerialRange(store, section, key);
  if (!range) return std::nullopt;
  return core::parseSerial(last ? range->last : range->first);
}

}  // namespace

std::string unwritableDataMessage(const std::string& dataDir) {
  return "无法写入数据文件夹 " + dataDir + "，请检查权限。";
}

PeriodNavigator::PeriodNavigator(core::LocalStore& store, NavigationHooks hooks)
    : store_(store), hooks_(std::move(hooks)) {}

// `PopupFlag` is "n" only until the newest close that was asked for ends,
// whichever way it ends.
void PeriodNavigator::newestClose() {
  newestCloseAttempt(false);
  setPopupFlag(std::string(PopupAllowed));
}

void PeriodNavigator::newestCloseAttempt(bool afterRelease) {
  store_.IniBaseName = "zhibiao";
  const auto lastMonth = rangeEnd(store_, "yue", "yN", true);
  if (!lastMonth) {
    if (const auto& error = store_.cache.lastError(); error && !error->writing) {
      // There but unreadable: it may hold the user's newer data, so the
      // built-in copy must not take its place.
      if (hooks_.message) hooks_.message(error->chinese());
      return;
    }
    if (afterRelease) {
      // The release could not make the file readable (a folder we cannot
      // write): say so once instead of releasing for ever.
      if (hooks_.message) hooks_.message(unwritableDataMessage(store_.DataDir));
      return;
    }
    if (!hooks_.release || !hooks_.release()) return;
    setPopupFlag(std::string(PopupSuppressed));
    newestCloseAttempt(true);
    return;
  }

  setMonthSerial(lastMonth);
  const auto month = newestDate("yue", "y", *lastMonth);
  if (!month) return;
  setMonthSerial(month->first);
  setMonthDate(month->second);

  const auto lastWeek = rangeEnd(store_, "zhou", "ZN", true);
  if (!lastWeek) {
    // Without weeks the redraw shows the months alone.
    if (!repair()) call(hooks_.redraw);
    return;
  }
  setWeekSerial(lastWeek);
  const auto week = newestDate("zhou", "z", *lastWeek);
  if (!week) return;
  setWeekSerial(week->first);

  if (week->second == state_.weekDate) {
    if (state_.popupFlag != PopupSuppressed && hooks_.message) hooks_.message("已经是本周");
  } else {
    setWeekDate(week->second);
    call(hooks_.redraw);
  }
  setNewestEnabled(false);
}

void PeriodNavigator::backOneMonth() {
  if (!state_.monthSerial || !state_.weekSerial) {
    setPopupFlag(std::string(PopupSuppressed));
    newestClose();
    // The newest close has reported why it could not set the periods.
    if (!state_.monthSerial || !state_.weekSerial) return;
  }
  store_.IniBaseName = "zhibiao";
  const auto first = rangeEnd(store_, "zhou", "zN", false);
  if (!first) {
    repair();
    return;
  }
  if (*first >= *state_.weekSerial - EarliestMargin) {
    if (hooks_.message) hooks_.message("抱歉，没有更早的记录");
    return;
  }
  setWeekSerial(*state_.weekSerial - MonthStepWeeks);
  showWeek();
}

void PeriodNavigator::forwardOneMonth() {
  if (!state_.monthSerial || !state_.weekSerial) {
    setPopupFlag(std::string(PopupSuppressed));
    newestClose();
    if (!state_.monthSerial || !state_.weekSerial) return;
  }
  store_.IniBaseName = "zhibiao";
  const auto last = rangeEnd(store_, "zhou", "zN", true);
  if (!last) {
    repair();
    return;
  }
  if (*state_.weekSerial < *last) {
    setWeekSerial(*state_.weekSerial + MonthStepWeeks);
    showWeek();
    return;
  }
  if (hooks_.message) hooks_.message("已经是最后一月");
  setNewestEnabled(false);
}

void PeriodNavigator::jumpToSignal(int index) {
  if (index < 0 || index >= static_cast<int>(SignalWeeks.size())) return;
  jumpToWeek(SignalWeeks[static_cast<std::size_t>(index)]);
}

void PeriodNavigator::jumpToWeek(long weekSerial) {
  setWeekSerial(weekSerial);
  showWeek();
}

void PeriodNavigator::showWeek() {
  store_.IniBaseName = "zhibiao";
  const auto weekDate = recordDate("zhou", "z", *state_.weekSerial);
  if (!weekDate) return;
  setWeekDate(*weekDate);
  if (!state_.monthSerial) {
    // No month to show: the file never gave one, which only a repair mends.
    repair();
    return;
  }
  const auto monthDate = recordDate("yue", "y", *state_.monthSerial);
  if (!monthDate) return;
  setMonthDate(*monthDate);
  call(hooks_.redraw);
  setNewestEnabled(true);
}

std::optional<std::string> PeriodNavigator::readDate(std::string_view section,
                                                     std::string_view prefix, long serial) {
  const std::string record = store_.GetIniValue(section, core::RecordKey(prefix, serial));
  auto date = core::RecordField(record, 1);
  if (!date || date->empty()) return std::nullopt;
  return date;
}

std::optional<std::string> PeriodNavigator::recordDate(std::string_view section,
                                                       std::string_view prefix, long serial) {
  auto date = readDate(section, prefix, serial);
  if (!date) repair();
  return date;
}

std::optional<std::pair<long, std::string>> PeriodNavigator::newestReadable(
    std::string_view section, std::string_view prefix, long last) {
  // A damaged tail is short; looking further would only leave more empty
  // keys behind.
  constexpr long Reach = 60;
  for (long serial = last - 1; serial >= 1 && serial >= last - Reach; --serial) {
    if (auto date = readDate(section, prefix, serial)) return std::pair{serial, std::move(*date)};
  }
  return std::nullopt;
}

std::optional<std::pair<long, std::string>> PeriodNavigator::newestDate(std::string_view section,
                                                                        std::string_view prefix,
                                                                        long last) {
  if (auto date = readDate(section, prefix, last)) return std::pair{last, std::move(*date)};
  if (repair()) return std::nullopt;
  return newestReadable(section, prefix, last);
}

bool PeriodNavigator::repair() { return !hooks_.repair || hooks_.repair(); }

void PeriodNavigator::setWeekDate(const std::string& text) {
  if (text == state_.weekDate) return;
  const auto from = core::parseDate(state_.monthDate);
  const auto to = core::parseDate(text);
  state_.weekDate = text;
  if (from && to && state_.monthSerial) {
    state_.monthSerial = *state_.monthSerial + core::monthsBetween(*from, *to);
  }
  notify();
}

void PeriodNavigator::setWeekSerial(std::optional<long> serial) {
  if (serial == state_.weekSerial) return;
  state_.weekSerial = serial;
  notify();
}

void PeriodNavigator::setMonthSerial(std::optional<long> serial) {
  if (serial == state_.monthSerial) return;
  state_.monthSerial = serial;
  notify();
}

void PeriodNavigator::setMonthDate(const std::string& text) {
  if (text == state_.monthDate) return;
  state_.monthDate = text;
  notify();
}

void PeriodNavigator::setPopupFlag(const std::string& text) {
  if (text == state_.popupFlag) return;
  state_.popupFlag = text;
  notify();
}

void PeriodNavigator::setNewestEnabled(bool enabled) {
  if (enabled == state_.newestEnabled) return;
  state_.newestEnabled = enabled;
  notify();
}

void PeriodNavigator::notify() { call(hooks_.changed); }

void PeriodNavigator::call(const std::function<void()>& hook) {
  if (hook) hook();
}

}  // namespace rongfan::trend
