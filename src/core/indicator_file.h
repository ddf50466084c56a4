#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/dates.h"

namespace rongfan::core {

struct LocalStore;

// The serial range of a section, "1to168", as text.
struct SerialRange {
  std::string first;
  std::string last;

  bool operator==(const SerialRange&) const = default;
};

// Reads the range key of a section ("yue"/"yN", "zhou"/"zN" or "ZN") through
// GetIniValue and splits it at "to". No value when the key is empty (the file
// is unusable) or holds no "to".
std::optional<SerialRange> ReadSerialRange(LocalStore& store, std::string_view section,
                                           std::string_view rangeKey);

// Serials run from 1 up to far below this bound, so that window arithmetic
// (N - 130, steps of 4 weeks) and record keys never overflow.
inline constexpr long kMaxSerial = 100000000;
// Index levels (fields 2 to 5) lie from 0 to this; RSV and the indicator
// (fields 6 and 7) from 0 to 100.
inline constexpr double kMaxLevel = 100000000.0;

// A serial written in a range or by the user as a whole number ("168") from
// 1 to kMaxSerial; no value for anything else.
std::optional<long> parseSerial(std::string_view text);

// "y" or "z" (the chart uses "Z") followed by the serial: "y38", "Z145".
std::string RecordKey(std::string_view prefix, long serial);

// Field k (1 to 7) of a record: the text between marker "k:" and the blank
// before marker "k+1:". No value when either marker is missing, they are out
// of order, or the record is empty. An empty field ("6: 7: 8:") is "".
std::optional<std::string> RecordField(std::string_view record, int k);

// The text of field k read as a number (".213" is 0.213) within the field's
// range (above); no value for anything else.
std::optional<double> FieldNumber(std::string_view text, int k);

// Field k read as a number in its range, or a date; no value when the field
// is missing, empty, or not a number in range / not a date.
std::optional<double> RecordNumber(std::string_view record, int k);
std::optional<Date> RecordDate(std::string_view record, int k);

}  // namespace rongfan::core
