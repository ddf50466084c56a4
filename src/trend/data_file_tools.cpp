/*
 * Writes the built-in data files into the data folder and builds paths into it. zhibiao.ini goes
 * through a quick unlocked read first, and only a file that fails that test reaches updateDataFile
 * with a backup; the update's callback judges the current bytes again. The read-me and the
 * questions file are written only where they are absent, and yuanli.txt is written every time.
 */
#include "trend/data_file_tools.h"

#include <filesystem>
#include <system_error>

#include "core/data_dir.h"
#include "core/embedded_files.h"
#include "core/indicator_file.h"
#include "core/ini_store.h"
#include "core/system_text.h"
#include "trend/embedded_release.h"

namespace rongfan::trend {
namespace {

std::string pathIn(const std::string& dataDir, std::string_view fileName) {
  return core::withTrailingSeparator(dataDir) + std::string(fileName);
}

// The embedded file is written under its own name, with no existence test.
bool release(const std::string& dataDir, std::string_view fileName) {
  return releaseEmbeddedFile(core::withTrailingSeparator(dataDir), fileName, fileName);
}

// An entry we cannot even look at counts as missing; writing it then fails
// and says why.
std::optional<core::FileError> releaseIfMissing(const std::string& dataDir,
                                                std::string_view fileName) {
  std::error_code ec;
  // If the existence test itself fails, ec is set and exists returns false, so the file counts as
  // missing.
  if (std::filesystem::exists(core::pathFromUtf8(pathIn(dataDir, fileName)), ec)) return {};
  return core::replaceDataFile(pathIn(dataDir, fileName), *core::embeddedFile(fileName)).error;
}

// A file the charts can start from: its month range names a last month.
bool holdsMonthRange(const std::string& bytes) {
  const std::string range = core::IniText(bytes).value("yue", "yN");
  const auto to = range.find("to");
  // Only the text after the first "to" must parse as a serial; a value with no "to" fails.
  return to != std::string::npos && core::parseSerial(range.substr(to + 2)).has_value();
}

}  // namespace

ReleaseResult releaseIndicatorFile(const std::string& dataDir, ReleaseMode mode) {
  ReleaseResult result;
  const auto builtIn = core::embeddedFile(IndicatorFileName);
  const std::string path = pathIn(dataDir, IndicatorFileName);
  const auto keep = [&](const std::optional<std::string>& current) {
    // Under IfEmpty, a file holding a readable month range is kept. Under Restore, only an exact
    // copy of the built-in file is kept.
    return current &&
           (*current == *builtIn || (mode == ReleaseMode::IfEmpty && holdsMonthRange(*current)));
  };
  // Most calls find a file with data: no lock for them, so that a folder we
  // may only read still works.
  if (const core::ReadResult read = core::readDataFile(path); read.error || keep(read.bytes)) {
    result.error = read.error;
    // released is true only when the bytes read are the built-in copy; a read error returns here
    // with nothing written.
    result.released = read.bytes == *builtIn;
    return result;
  }
  core::WriteOptions options;
  options.backupPath = pathIn(dataDir, IndicatorBackupName);
  const core::WriteResult w = core::updateDataFile(
      path,
      [&](const std::optional<std::string>& current) -> std::optional<std::string> {
        // keep is applied again to the bytes updateDataFile supplies, so a file that changed after
        // the first read is judged afresh, and nullopt asks for no write.
        if (keep(current)) return std::nullopt;
        return std::string(*builtIn);
      },
      options);
  if (w.ok()) {
    result.released = w.bytes == *builtIn;
  } else {
    result.error = w.error;
  }
  return result;
}

ReleaseResult releaseIniFiles(const std::string& dataDir, ReleaseMode mode) {
  ReleaseResult result = releaseIndicatorFile(dataDir, mode);
  for (const std::string_view name : {ReadMeFileName, QuestionsFileName}) {
    auto error = releaseIfMissing(dataDir, name);
    // Only the first error is kept, and the remaining files are still tried after a failure.
    if (error && !result.error) result.error = std::move(error);
  }
  return result;
}

bool releasePrinciple(const std::string& dataDir) { return release(dataDir, PrincipleFileName); }

bool releaseTextIfMissing(const std::string& dataDir, std::string_view fileName) {
  // True when the file already existed or was written without error.
  return !releaseIfMissing(dataDir, fileName);
}

std::string indicatorPath(const std::string& dataDir) { return pathIn(dataDir, IndicatorFileName); }

std::string principlePath(const std::string& dataDir) { return pathIn(dataDir, PrincipleFileName); }

std::string dataFilePath(const std::string& dataDir, std::string_view fileName) {
  return pathIn(dataDir, fileName);
}

}  // namespace rongfan::trend
