#include "trend/data_file_tools.h"

#include <filesystem>
#include <system_error>

#include "core/data_dir.h"
#include "core/system_text.h"
#include "trend/embedded_release.h"

namespace rongfan::trend {
namespace {

std::string pathIn(const std::string& dataDir, std::string_view fileName) {
  return core::withTrailingSeparator(dataDir) + std::string(fileName);
}

bool release(const std::string& dataDir, std::string_view fileName) {
  return releaseEmbeddedFile(core::withTrailingSeparator(dataDir), fileName, fileName);
}

// An entry we cannot even look at counts as missing; writing it then fails
// and reports false.
bool releaseIfMissing(const std::string& dataDir, std::string_view fileName) {
  std::error_code ec;
  if (std::filesystem::exists(core::pathFromUtf8(pathIn(dataDir, fileName)), ec)) return true;
  return release(dataDir, fileName);
}

}  // namespace

bool releaseIniFiles(const std::string& dataDir) {
  bool ok = release(dataDir, IndicatorFileName);
  ok = releaseIfMissing(dataDir, ReadMeFileName) && ok;
  ok = releaseIfMissing(dataDir, QuestionsFileName) && ok;
  return ok;
}

bool releasePrinciple(const std::string& dataDir) { return release(dataDir, PrincipleFileName); }

std::string indicatorPath(const std::string& dataDir) { return pathIn(dataDir, IndicatorFileName); }

std::string principlePath(const std::string& dataDir) { return pathIn(dataDir, PrincipleFileName); }

}  // namespace rongfan::trend
