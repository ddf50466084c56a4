// The newest-date check and the indicator-file download, without windows:
// the update window and `rongfan-cli update` both run on these.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/dates.h"

namespace rongfan::core {
struct LocalStore;
}

namespace rongfan::update {

// Resources of the service, all plain GETs on "http://" + ServiceHost.
inline constexpr std::string_view kNewestDatePath = "/dapan/1210zuixin_rq.asp";
inline constexpr std::string_view kExportRequestPath = "/dapan/daochu_zhibiao.asp";
inline constexpr std::string_view kExportPath = "/dapan/txt/zhibiao.htm";
inline constexpr std::string_view kMarketPath = "/dapan";

// The date of the answer put in place of a missing one; a service that
// answers it literally is treated as not answering.
inline constexpr std::string_view kNoAnswerDate = "1979-01-01";

// "http://" + host + path.
std::string serviceUrl(std::string_view host, std::string_view path);

// var riqi_jilu="1979-01-01";var riqi_n="2011"
std::string fallbackAnswer();

// The first double-quoted value of a newest-date answer: the text after the
// first quote up to the next quote, which is looked for from the second
// character after the first one on. No value when the answer has no two
// quotes that way.
std::optional<std::string> extractDateText(std::string_view answer);

enum class CheckOutcome {
  ServiceFault,  // no answer, the fallback date, or no date in the answer
  LocalMissing,  // the file has no date (or one that is not a date): repair
  Differs,       // the dates differ as calendar dates: download
  Current,       // equal as calendar dates
};

struct DateCheck {
  CheckOutcome outcome = CheckOutcome::ServiceFault;
  std::string serviceDate;  // as the answer wrote it ("" when it had none)
};

// Decides in the window's order: the fallback date first, then an empty
// file date, then the calendar comparison. An empty answer counts as the
// fallback answer. A quoted value that is not a date is treated like no
// answer (nothing can be compared, and a download would rest on a guess); a
// file date that is not a date is treated like a missing one (the file is
// broken, so it is repaired by a download).
DateCheck checkAnswer(std::string_view answer, std::string_view fileDate);

// What a downloaded export must hold to replace zhibiao.ini: a month range
// the charts can read ("yue" / "yN" = "FIRSTtoLAST", whole numbers, first
// not above last), a "riqi" date in "yue", the same kind of week range
// ("zhou" / "ZN"), and the newest record of each range with its date. The
// newest week is the last line of the file, so a transfer cut short fails.
struct ExportInfo {
  long firstMonth = 0;
  long lastMonth = 0;
  long firstWeek = 0;
  long lastWeek = 0;
  std::string dateText;  // "riqi" as written
  core::Date date;
};

// Reads the export the way the program reads zhibiao.ini (through a private
// copy in the temporary folder), so that what passes here is what the
// charts will find. No value for anything else: an empty answer, an error
// page, a transfer cut short.
std::optional<ExportInfo> inspectExport(std::string_view bytes);

enum class ReplaceResult { Replaced, Rejected, WriteFailed };

// Replaces the file at `path` by `bytes` unchanged, through a temporary file
// renamed over it, when inspectExport accepts them. Rejected and WriteFailed
// leave the file as it was.
ReplaceResult replaceIndicatorFile(const std::string& path, std::string_view bytes);

// One GET of a whole URL; no value when there was no answer (refused, time-out,
// HTTP error). An empty body counts as no answer as well.
using Fetch = std::function<std::optional<std::string>(const std::string& url)>;

enum class UpdateStatus { Current, Updated, Failed };

struct UpdateResult {
  UpdateStatus status = UpdateStatus::Failed;
  std::string oldDate;  // the file's date before ("" when it had none)
  std::string newDate;  // the file's date at the end
  std::string reason;   // why it failed
};

// The update window's chain without the window: check, and when the file is
// missing its date or differs, request the export, download it, replace
// zhibiao.ini in store.DataDir, check again. Stops after one download: a
// second check that still finds another date is a failure, not a new
// download. Sets store.IniBaseName to "zhibiao".
UpdateResult runUpdate(core::LocalStore& store, std::string_view serviceHost, const Fetch& fetch);

}  // namespace rongfan::update
