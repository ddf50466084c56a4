#pragma once

// Moving the pair of periods the four charts end at: back and forward one
// month, back to the newest close, jumps to the stored buy signals. The week
// leads; the month follows from the week's date (the week-date rule). Free of
// windows: the main window shows the state in its controls and carries out
// the hooks.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace rongfan::core {
struct LocalStore;
}

namespace rongfan::trend {

// `PopupFlag` while an internal request for the newest close runs: no
// "已经是本周" then.
inline constexpr std::string_view PopupSuppressed = "n";
inline constexpr std::string_view PopupAllowed = "y";
// The design caption of the label that holds `PopupFlag`.
inline constexpr std::string_view PopupInitial = "弹出提示";

// Week serials of the stored buy signals ("信号1" to "信号3").
inline constexpr std::array<long, 3> SignalWeeks = {145, 193, 258};

struct PeriodState {
  std::optional<long> weekSerial;   // `WeekSerial`; no value: unset
  std::optional<long> monthSerial;  // `MonthSerial`
  std::string monthDate;            // `MonthDate`, field 1 of the month's record
  std::string weekDate;             // `WeekDate`, field 1 of the week's record
  std::string popupFlag{PopupInitial};
  bool newestEnabled = true;  // "最新收盘" can be pressed

  bool operator==(const PeriodState&) const = default;
};

struct NavigationHooks {
  std::function<void()> changed;  // the state changed: show it
  std::function<void()> redraw;   // draw the charts for the state
  // The data file is damaged: ask for a repair. True when one has started
  // (the operation ends there); false when it has been tried already, and
  // the operation goes on with what the file still holds.
  std::function<bool()> repair;
  // The file holds no month range: write the built-in data file where that
  // is right. True when the newest close should look again.
  std::function<bool()> release;
  std::function<void(const std::string&)> message;
};

// The message when even the built-in data file cannot be made readable.
std::string unwritableDataMessage(const std::string& dataDir);

class PeriodNavigator {
 public:
  // Reads zhibiao.ini of `store` (IniBaseName is set to "zhibiao" before each
  // operation, since other windows use the store for other files).
  PeriodNavigator(core::LocalStore& store, NavigationHooks hooks);

  const PeriodState& state() const { return state_; }

  void newestClose();            // "最新收盘"
  void backOneMonth();           // "向前一个月"
  void forwardOneMonth();        // "向后一个月"
  void jumpToSignal(int index);  // "信号1" to "信号3" (index 0 to 2)
  // Any week, the way the stored signals jump (the track record's episodes).
  void jumpToWeek(long weekSerial);

  // `WeekDate` takes the text; when it differs, the week-date rule moves
  // `MonthSerial` by the months from `MonthDate` to the new date. A text that
  // is not a date (or no `MonthDate` / `MonthSerial` to count from) leaves
  // the month where it was.
  void setWeekDate(const std::string& text);

  // State written from outside (the debug boxes, the redraw filling unset
  // serials). They notify `changed` like every other change.
  void setWeekSerial(std::optional<long> serial);
  void setMonthSerial(std::optional<long> serial);
  void setMonthDate(const std::string& text);
  void setPopupFlag(const std::string& text);

 private:
  void newestCloseAttempt(bool afterRelease);
  // Steps 5 to 7 of a move: week record, month record, redraw.
  void showWeek();
  // Field 1 of a record; no value (and the repair has run) when the record is
  // missing or has no field markers.
  std::optional<std::string> recordDate(std::string_view section, std::string_view prefix,
                                        long serial);
  // Field 1 of a record; no value when it is missing or has no markers.
  std::optional<std::string> readDate(std::string_view section, std::string_view prefix,
                                      long serial);
  // The newest record at or below `last` that has a date, for a file whose
  // repair was tried already.
  std::optional<std::pair<long, std::string>> newestReadable(std::string_view section,
                                                             std::string_view prefix, long last);
  // Serial and date of record `last`; when it is damaged, the repair runs,
  // and once it has been tried, the newest readable record below stands in.
  // No value when the operation must end.
  std::optional<std::pair<long, std::string>> newestDate(std::string_view section,
                                                         std::string_view prefix, long last);
  // Runs the repair; true when the operation must end there.
  bool repair();
  void setNewestEnabled(bool enabled);
  void notify();
  void call(const std::function<void()>& hook);

  core::LocalStore& store_;
  NavigationHooks hooks_;
  PeriodState state_;
};

}  // namespace rongfan::trend
