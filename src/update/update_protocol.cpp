/*
 * Drives the newest-date check and indicator-file download from start to end. runUpdate fetches
 * the service's date and reads the file's date from the store. It then classifies both with
 * checkAnswer and, when a download is due, asks the service to export, fetches the export and
 * hands it to replaceIndicatorFile. Each failing step fills UpdateResult::reason and returns, so
 * nothing after it runs and the file is replaced only as the last step.
 */
#include "update/update_protocol.h"

#include <utility>

#include "core/ini_store.h"

namespace rongfan::update {

std::string serviceUrl(std::string_view host, std::string_view path) {
  std::string url = "http://";
  url += host;
  url += path;
  return url;
}

// Shaped like a real answer so that an empty answer goes through the same extraction and yields
// kNoAnswerDate, which checkAnswer reports as ServiceFault.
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
  // The empty serviceDate here is what faultReason reads as "no quoted date".
  if (!dateText) return {CheckOutcome::ServiceFault, ""};
  if (*dateText == kNoAnswerDate) return {CheckOutcome::ServiceFault, *dateText};
  const std::optional<core::Date> service = core::parseDate(*dateText);
  if (!service) return {CheckOutcome::ServiceFault, *dateText};
  const std::optional<core::Date> file = core::parseDate(fileDate);
  if (!file) return {CheckOutcome::LocalMissing, *dateText};
  return {*file == *service ? CheckOutcome::Current : CheckOutcome::Differs, *dateText};
}

ReplaceOutcome replaceIndicatorFile(const std::string& path, std::string_view bytes,
                                    const std::optional<core::Date>& serviceDate) {
  ReplaceOutcome outcome;
  // A check without info means the export was rejected; outcome.result then keeps its default,
  // Rejected.
  core::ExportCheck check = core::validateExport(bytes, serviceDate);
  if (!check.info) {
    outcome.problem = std::move(check.problem);
    return outcome;
  }
  // Reached only for an accepted export, so a rejected one never starts a write.
  const core::WriteResult written = core::replaceDataFile(path, bytes);
  if (!written.ok()) {
    outcome.result = ReplaceResult::WriteFailed;
    outcome.error = written.error;
    return outcome;
  }
  outcome.result = ReplaceResult::Replaced;
  outcome.info = std::move(check.info);
  return outcome;
}

namespace {

// The branches mirror checkAnswer's faults in order: an empty answer (seen as the fallback), the
// literal no-data date, no quoted value, and a value that does not parse.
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
  // Set before IniFilePath and GetIniValue, so both refer to the zhibiao file.
  store.IniBaseName = "zhibiao";
  const auto get = [&](std::string_view path) {
    // A missing answer becomes "", so a failed fetch and an empty body look the same to every
    // caller of get.
    return fetch(serviceUrl(serviceHost, path)).value_or(std::string());
  };
  const std::string dateUrl = serviceUrl(serviceHost, kNewestDatePath);
  const std::string path = store.IniFilePath();

  UpdateResult result;
  // The date is fetched before the file is read; the read may record an error in the store's
  // cache, which is checked next.
  const std::string answer = get(kNewestDatePath);
  result.oldDate = store.GetIniValue("yue", "riqi", "");
  result.newDate = result.oldDate;
  // Only a recorded read error stops here; an error with writing set does not.
  if (const auto& error = store.cache.lastError(); error && !error->writing) {
    // Replacing what we cannot read could destroy the user's newer data.
    result.reason = error->english();
    return result;
  }
  // LocalMissing and Differs both go on to the download.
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
  const std::string exportUrl = serviceUrl(serviceHost, kExportPath);
  const std::string bytes = get(kExportPath);
  if (bytes.empty()) {
    result.reason = "no answer from " + exportUrl;
    return result;
  }
  const ReplaceOutcome replaced =
      replaceIndicatorFile(path, bytes, core::parseDate(check.serviceDate));
  switch (replaced.result) {
    case ReplaceResult::Rejected:
      result.reason = "the export from " + exportUrl + " is not a sound indicator file (" +
                      replaced.problem + "); " + path + " is left as it was";
      return result;
    case ReplaceResult::WriteFailed:
      result.reason = replaced.error->english() + "; the old file is left as it was";
      return result;
    case ReplaceResult::Replaced:
      break;
  }
  result.status = UpdateStatus::Updated;
  // The new date comes from the validated export, not from the date answer.
  result.newDate = replaced.info->dateText;
  return result;
}

}  // namespace rongfan::update
