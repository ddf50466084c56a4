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

// A serial written in a range or by the user as a whole number ("168"); no
// value for anything else.
std::optional<long> parseSerial(std::string_view text);

// "y" or "z" (the chart uses "Z") followed by the serial: "y38", "Z145".
std::string RecordKey(std::string_view prefix, long serial);

// Field k (1 to 7) of a record: the text between marker "k:" and the blank
// before marker "k+1:". No value when either marker is missing, they are out
// of order, or the record is empty. An empty field ("6: 7: 8:") is "".
std::optional<std::string> RecordField(std::string_view record, int k);

// Field k read as a number (".213" is 0.213) or a date; no value when the
// field is missing, empty or not a number / date.
std::optional<double> RecordNumber(std::string_view record, int k);
std::optional<Date> RecordDate(std::string_view record, int k);

}  // namespace rongfan::core
