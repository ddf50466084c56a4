/*
 * Reads the pieces of the indicator file's text. ReadSerialRange fetches a section's raw range
 * through LocalStore and parseSerial turns one half into a number. RecordKey names a record, and
 * RecordField cuts field k out of it. FieldNumber, RecordNumber and RecordDate read a field as a
 * number within its range or as a date.
 */
#include "core/indicator_file.h"

#include <charconv>
#include <cmath>

#include "core/ini_store.h"
#include "core/numbers.h"

namespace rongfan::core {

std::optional<SerialRange> ReadSerialRange(LocalStore& store, std::string_view section,
                                           std::string_view rangeKey) {
  const std::string value = store.GetIniValue(section, rangeKey, "");
  const auto to = value.find("to");
  if (value.empty() || to == std::string::npos) return std::nullopt;
  // The halves stay unchecked text; "1to168" gives "1" and "168", to be read with parseSerial.
  return SerialRange{value.substr(0, to), value.substr(to + 2)};
}

std::optional<long> parseSerial(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  long value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // ptr != end refuses trailing text such as "12a"; only blanks at either end were trimmed.
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  if (value < 1 || value > kMaxSerial) return std::nullopt;
  return value;
}

std::string RecordKey(std::string_view prefix, long serial) {
  return std::string(prefix) + std::to_string(serial);
}

std::optional<std::string> RecordField(std::string_view record, int k) {
  if (k < 1 || k > 7 || record.empty()) return std::nullopt;
  const char marker[] = {static_cast<char>('0' + k), ':'};
  const char next[] = {static_cast<char>('0' + k + 1), ':'};
  const auto p = record.find(std::string_view(marker, 2));
  const auto q = record.find(std::string_view(next, 2));
  if (p == std::string_view::npos || q == std::string_view::npos) return std::nullopt;
  // The field starts after "k:" and ends before the one blank ahead of "k+1:".
  const auto start = p + 2;
  // The field needs room for the blank before "k+1:": for "6: 7:", start is 2 and q is 3, giving
  // "". For "6:7:", q is 2, so there is no value.
  if (q < start + 1) return std::nullopt;
  return std::string(record.substr(start, q - 1 - start));
}

std::optional<double> FieldNumber(std::string_view text, int k) {
  const std::optional<double> value = parseDecimal(text);
  if (!value || !std::isfinite(*value) || *value < 0) return std::nullopt;
  // Fields 6 and 7 are capped at 100 and fields 2 to 5 at kMaxLevel. Negative and non-finite
  // values were already refused.
  const double top = k >= 6 ? 100.0 : kMaxLevel;
  if (*value > top) return std::nullopt;
  return value;
}

std::optional<double> RecordNumber(std::string_view record, int k) {
  const auto field = RecordField(record, k);
  if (!field) return std::nullopt;
  return FieldNumber(*field, k);
}

std::optional<Date> RecordDate(std::string_view record, int k) {
  const auto field = RecordField(record, k);
  if (!field) return std::nullopt;
  return parseDate(*field);
}

}  // namespace rongfan::core
