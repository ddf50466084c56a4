#include "update/update_protocol.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>
#include <utility>

#include "core/data_dir.h"
#include "core/indicator_file.h"
#include "core/ini_store.h"
#include "core/system_text.h"

namespace rongfan::update {

namespace fs = std::filesystem;

std::string serviceUrl(std::string_view host, std::string_view path) {
  std::string url = "http://";
  url += host;
  url += path;
  return url;
}

std::string fallbackAnswer() {
  return "var riqi_jilu=\"" + std::string(kNoAnswerDate) + "\";var riqi_n=\"2011\"";
}

std::optional<std::string> extractDateText(std::string_view answer) {
  const std::size_t open = answer.find('"');
  if (open == std::string_view::npos) return std::nullopt;
  const std::size_t close = answer.find('"', open + 2);
  if (close == std::string_view::npos) return std::nullopt;
  return std::string(answer.substr(open + 1, close - open - 1));
}

DateCheck checkAnswer(std::string_view answer, std::string_view fileDate) {
  const std::string fallback = fallbackAnswer();
  const std::optional<std::string> dateText = extractDateText(answer.empty() ? fallback : answer);
  if (!dateText) return {CheckOutcome::ServiceFault, ""};
  if (*dateText == kNoAnswerDate) return {CheckOutcome::ServiceFault, *dateText};
  const std::optional<core::Date> service = core::parseDate(*dateText);
  if (!service) return {CheckOutcome::ServiceFault, *dateText};
  const std::optional<core::Date> file = core::parseDate(fileDate);
  if (!file) return {CheckOutcome::LocalMissing, *dateText};
  return {*file == *service ? CheckOutcome::Current : CheckOutcome::Differs, *dateText};
}

namespace {

struct Inspection {
  bool written = false;  // the private copy could be made
  std::optional<ExportInfo> info;
};

std::string randomSuffix() {
  std::random_device rd;
  return std::to_string(rd()) + std::to_string(rd());
}

// A range of whole serials whose newest record carries its date.
std::optional<std::pair<long, long>> readRange(core::LocalStore& store, std::string_view section,
                                               std::string_view rangeKey,
                                               std::string_view recordPrefix) {
  const auto range = core::ReadSerialRange(store, section, rangeKey);
  if (!range) return std::nullopt;
  const std::optional<long> first = core::parseSerial(range->first);
  const std::optional<long> last = core::parseSerial(range->last);
  if (!first || !last || *first < 1 || *first > *last) return std::nullopt;
  const std::string newest = store.GetIniValue(section, core::RecordKey(recordPrefix, *last), "");
  if (!core::RecordDate(newest, 1)) return std::nullopt;
  return std::pair{*first, *last};
}

// Writes the bytes to a private file in `folder` and reads the two values
// through the program's own INI reader; the file is removed afterwards.
Inspection inspectIn(const fs::path& folder, std::string_view bytes) {
  Inspection result;
  const std::string base = ".zhibiao-check-" + randomSuffix();
  const fs::path copy = folder / (base + ".ini");
  {
    std::ofstream out(copy, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    result.written = static_cast<bool>(out);
  }
  if (result.written) {
    core::LocalStore store;
    store.DataDir = core::withTrailingSeparator(core::pathToUtf8(folder));
    store.IniBaseName = base;
    const auto months = readRange(store, "yue", "yN", "y");
    const std::string dateText = store.GetIniValue("yue", "riqi", "");
    const std::optional<core::Date> date = core::parseDate(dateText);
    const auto weeks = readRange(store, "zhou", "ZN", "Z");
    if (months && date && weeks) {
      result.info =
          ExportInfo{months->first, months->second, weeks->first, weeks->second, dateText, *date};
    }
  }
  std::error_code ec;
  fs::remove(copy, ec);
  return result;
}

}  // namespace

std::optional<ExportInfo> inspectExport(std::string_view bytes) {
  if (bytes.empty()) return std::nullopt;
  std::error_code ec;
  const fs::path folder = fs::temp_directory_path(ec);
  if (ec) return std::nullopt;
  return inspectIn(folder, bytes).info;
}

ReplaceResult replaceIndicatorFile(const std::string& path, std::string_view bytes) {
  if (bytes.empty()) return ReplaceResult::Rejected;
  const fs::path target = core::pathFromUtf8(path);
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  // The check copy goes beside the target: a folder that cannot take it
  // cannot take the new file either, and that is a write failure, not a bad
  // export.
  if (!core::ensureDirectory(core::pathToUtf8(folder))) return ReplaceResult::WriteFailed;
  const Inspection inspection = inspectIn(folder, bytes);
  if (!inspection.written) return ReplaceResult::WriteFailed;
  if (!inspection.info) return ReplaceResult::Rejected;
  return core::writeFileAtomically(path, bytes) ? ReplaceResult::Replaced
                                                : ReplaceResult::WriteFailed;
}

namespace {

std::string faultReason(const std::string& answer, const DateCheck& check, const std::string& url) {
  if (answer.empty()) return "no answer from " + url;
  if (check.serviceDate == kNoAnswerDate) {
    return "the service answered the no-data date " + std::string(kNoAnswerDate);
  }
  if (check.serviceDate.empty()) return "no quoted date in the answer of " + url;
  return "\"" + check.serviceDate + "\" from " + url + " is not a date";
}

}  // namespace

UpdateResult runUpdate(core::LocalStore& store, std::string_view serviceHost, const Fetch& fetch) {
  store.IniBaseName = "zhibiao";
  const auto get = [&](std::string_view path) {
    return fetch(serviceUrl(serviceHost, path)).value_or(std::string());
  };
  const std::string dateUrl = serviceUrl(serviceHost, kNewestDatePath);

  UpdateResult result;
  const std::string answer = get(kNewestDatePath);
  result.oldDate = store.GetIniValue("yue", "riqi", "");
  result.newDate = result.oldDate;
  const DateCheck check = checkAnswer(answer, result.oldDate);
  if (check.outcome == CheckOutcome::ServiceFault) {
    result.reason = faultReason(answer, check, dateUrl);
    return result;
  }
  if (check.outcome == CheckOutcome::Current) {
    result.status = UpdateStatus::Current;
    return result;
  }

  get(kExportRequestPath);  // the service makes its export; the answer says nothing
  const std::string bytes = get(kExportPath);
  const std::string path = store.IniFilePath();
  if (bytes.empty()) {
    result.reason = "no answer from " + serviceUrl(serviceHost, kExportPath);
    return result;
  }
  switch (replaceIndicatorFile(path, bytes)) {
    case ReplaceResult::Rejected:
      result.reason = "the export is not a readable indicator file; " + path + " is left as it was";
      return result;
    case ReplaceResult::WriteFailed:
      result.reason = "cannot write " + path;
      return result;
    case ReplaceResult::Replaced:
      break;
  }

  const std::string again = get(kNewestDatePath);
  result.newDate = store.GetIniValue("yue", "riqi", "");
  const DateCheck second = checkAnswer(again, result.newDate);
  switch (second.outcome) {
    case CheckOutcome::Current:
      result.status = UpdateStatus::Updated;
      break;
    case CheckOutcome::ServiceFault:
      result.reason = "downloaded, but then " + faultReason(again, second, dateUrl);
      break;
    case CheckOutcome::LocalMissing:
    case CheckOutcome::Differs:
      // One download per run: the service's export and its date disagree.
      result.reason = "downloaded data dated " + result.newDate + ", but the service reports " +
                      second.serviceDate;
      break;
  }
  return result;
}

}  // namespace rongfan::update
