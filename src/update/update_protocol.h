// The newest-date check and the indicator-file download, without windows:
// the update window and `rongfan-cli update` both run on these.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/data_file.h"
#include "core/dates.h"
#include "core/indicator_export.h"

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

using core::ExportInfo;

enum class ReplaceResult { Replaced, Rejected, WriteFailed };

struct ReplaceOutcome {
  ReplaceResult result = ReplaceResult::Rejected;
  std::string problem;                   // Rejected: what is wrong with the export
  std::optional<core::FileError> error;  // WriteFailed: why it could not be written
  std::optional<ExportInfo> info;        // Replaced
};

// Replaces the file at `path` by `bytes` unchanged through the safe writer
// (core/data_file.h), when core::validateExport accepts them for
// `serviceDate`. Rejected and WriteFailed leave the file byte for byte as it
// was.
ReplaceOutcome replaceIndicatorFile(const std::string& path, std::string_view bytes,
                                    const std::optional<core::Date>& serviceDate);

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
// missing its date or differs, request the export, download it, and replace
// zhibiao.ini in store.DataDir when it is a sound export of the date the
// service answered. Everything is decided before the file is replaced: a
// failure leaves it byte for byte, and a replaced file is never reported as
// a failure. A file that cannot be read is a failure (nothing is written).
// Sets store.IniBaseName to "zhibiao".
UpdateResult runUpdate(core::LocalStore& store, std::string_view serviceHost, const Fetch& fetch);

}  // namespace rongfan::update
