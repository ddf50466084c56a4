/*
 * Checks a whole export before it may be used. validateExport indexes the bytes once with IniText
 * and runs checkSection over the month section "yue" and the week section "zhou". It then requires
 * that both newest record dates equal riqi and, when given, the service's date. Each fault is
 * thrown as a Problem and caught at the end of validateExport, which stores the first one's text
 * in ExportCheck::problem and leaves info empty.
 */
#include "core/indicator_export.h"

#include <array>
#include <utility>

#include "core/data_file.h"
#include "core/indicator_file.h"
#include "core/ini_store.h"

namespace rongfan::core {
namespace {

// Thrown only inside this file and caught in validateExport; it carries the message that ends up
// in ExportCheck::problem.
struct Problem {
  std::string text;
};

// The eight fields of a record written strictly as "1:A 2:B ... 8:".
std::optional<std::array<std::string_view, 8>> splitRecord(std::string_view record) {
  std::array<std::string_view, 8> fields{};
  // Each later marker is searched from where the previous field ended, so the markers must come in
  // order. For "1:2024-1-5 2:1 3:2 4:0.5 5:1.5 6: 7: 8:", fields 6, 7 and 8 come out empty.
  if (record.substr(0, 2) != "1:") return std::nullopt;
  std::size_t start = 2;
  for (int k = 2; k <= 8; ++k) {
    const char marker[] = {' ', static_cast<char>('0' + k), ':'};
    const std::size_t at = record.find(std::string_view(marker, 3), start);
    if (at == std::string_view::npos) return std::nullopt;
    // The text before " k:" is field k-1, so fields[0] holds field 1 and fields[6] field 7.
    fields[static_cast<std::size_t>(k - 2)] = record.substr(start, at - start);
    start = at + 3;
  }
  // Whatever follows " 8:" lands here; checkSection rejects the record unless it is empty.
  fields[7] = record.substr(start);
  // A colon left inside any field means an extra or misplaced marker, so the record is refused
  // rather than read with shifted fields.
  for (const std::string_view f : fields) {
    if (f.find(':') != std::string_view::npos) return std::nullopt;
  }
  return fields;
}

struct Section {
  long first = 0;
  long last = 0;
  Date newest;
};

Section checkSection(const IniText& ini, const std::string& section, const std::string& rangeKey,
                     const std::string& prefix) {
  if (!ini.hasSection(section)) throw Problem{"no [" + section + "] section"};
  const std::string range = ini.value(section, rangeKey);
  const auto to = range.find("to");
  // Both halves must be whole serials from 1 to kMaxSerial: "1to168" gives 1 and 168.
  const auto first = to == std::string::npos ? std::nullopt : parseSerial(range.substr(0, to));
  const auto last = to == std::string::npos ? std::nullopt : parseSerial(range.substr(to + 2));
  if (!first || !last || *first > *last) {
    throw Problem{"[" + section + "] " + rangeKey + "=\"" + range +
                  "\" is not a range FIRSTtoLAST"};
  }

  Section result{*first, *last, {}};
  std::optional<Date> previous;
  bool seen6 = false;
  bool seen7 = false;
  // Every serial in the range must have a record; a gap throws rather than being skipped.
  for (long i = *first; i <= *last; ++i) {
    const std::string key = RecordKey(prefix, i);
    const std::string record = ini.value(section, key);
    const auto bad = [&](const std::string& what) {
      return Problem{"record " + key + " " + what + ": \"" + record + "\""};
    };
    // A missing key and an empty value both read as "", so both count as missing.
    if (record.empty()) throw Problem{"record " + key + " is missing"};
    const auto fields = splitRecord(record);
    if (!fields || !(*fields)[7].empty()) throw bad("lacks its eight field markers");
    const auto date = parseDate((*fields)[0]);
    if (!date) throw bad("has no real date in field 1");
    // Dates must strictly rise; two records with the same date are refused.
    if (previous && !(*previous < *date)) throw bad("is not later than the record before");
    previous = date;
    std::array<double, 4> levels{};  // open, high, low, close
    for (int k = 2; k <= 5; ++k) {
      const auto v = FieldNumber((*fields)[static_cast<std::size_t>(k - 1)], k);
      if (!v) throw bad("has no number in range in field " + std::to_string(k));
      levels[static_cast<std::size_t>(k - 2)] = *v;
    }
    const auto [open, high, low, close] = levels;
    if (!(low <= open && open <= high && low <= close && close <= high)) {
      throw bad("has its low, open, close and high out of order");
    }
    for (int k = 6; k <= 7; ++k) {
      const std::string_view text = (*fields)[static_cast<std::size_t>(k - 1)];
      // The flags persist across records: once field 6 (or 7) has had a value, every later record
      // needs one. Empty, empty, 55.2, empty fails at the fourth.
      bool& seen = k == 6 ? seen6 : seen7;
      if (text.empty()) {
        if (seen) throw bad("has field " + std::to_string(k) + " empty after records with it");
        continue;
      }
      if (!FieldNumber(text, k))
        throw bad("has no number from 0 to 100 in field " + std::to_string(k));
      seen = true;
    }
  }
  // previous is set here because first <= last guarantees at least one record, and each record
  // either throws or sets it.
  result.newest = *previous;
  return result;
}

}  // namespace

ExportCheck validateExport(std::string_view bytes, const std::optional<Date>& serviceDate) {
  ExportCheck check;
  try {
    if (bytes.empty()) throw Problem{"the export is empty"};
    // The size is checked before the bytes are copied and indexed.
    if (bytes.size() > kMaxDataFileBytes) throw Problem{"the export is larger than 64 MiB"};
    const IniText ini{std::string(bytes)};
    const Section months = checkSection(ini, "yue", "yN", "y");
    const std::string riqi = ini.value("yue", "riqi");
    const auto date = parseDate(riqi);
    if (!date) throw Problem{"[yue] riqi=\"" + riqi + "\" is not a date"};
    const Section weeks = checkSection(ini, "zhou", "ZN", "Z");
    // Both sections must end on the same day that riqi names.
    if (months.newest != *date || weeks.newest != *date) {
      throw Problem{"riqi " + riqi + " is not the date of the newest month (" +
                    formatDate(months.newest) + ") and week (" + formatDate(weeks.newest) + ")"};
    }
    if (serviceDate && *serviceDate != *date) {
      throw Problem{"the export is dated " + riqi + ", but the service reports " +
                    formatDate(*serviceDate)};
    }
    check.info = ExportInfo{months.first, months.last, weeks.first, weeks.last, riqi, *date};
  } catch (const Problem& p) {
    check.problem = p.text;
  }
  return check;
}

}  // namespace rongfan::core
