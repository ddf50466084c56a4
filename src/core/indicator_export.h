// Whether the service's export is a whole, sound zhibiao.ini: checked in
// full before it may replace the file, so that a transfer cut short, a
// record with text for numbers or an export of another date never reaches
// the charts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/dates.h"

namespace rongfan::core {

struct ExportInfo {
  long firstMonth = 0;
  long lastMonth = 0;
  long firstWeek = 0;
  long lastWeek = 0;
  std::string dateText;  // "riqi" as written
  Date date;
};

struct ExportCheck {
  std::optional<ExportInfo> info;  // no value: not a sound export
  std::string problem;             // the first fault found, in English
};

// Accepts the bytes only when all of this holds, read as the program reads
// zhibiao.ini:
//  - the sections "yue" and "zhou", each with a range ("yn" / "zn") of whole
//    serials FIRSTtoLAST, 1 <= FIRST <= LAST;
//  - "riqi" in "yue", a real date;
//  - every record of both ranges, with the eight markers "1:" to "8:" in
//    order and nothing after "8:"; field 1 a real date, strictly later than
//    the record before; fields 2 to 5 numbers with low <= open, close <= high;
//    fields 6 and 7 empty or a number from 0 to 100, empty only in the
//    oldest records (no empty one after one with a value);
//  - riqi equal to the date of the newest month and of the newest week and,
//    when given, to `serviceDate` (all as calendar dates);
//  - at most 64 MiB.
ExportCheck validateExport(std::string_view bytes,
                           const std::optional<Date>& serviceDate = std::nullopt);

}  // namespace rongfan::core
