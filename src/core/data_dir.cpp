/*
 * Picks the data folder from the option, the RONGFAN_DATA_DIR variable, the system's local
 * application data folder or the temporary folder, in that order, and always ends it with a
 * separator. It also gives plain bool and optional wrappers over the data-file writer and reader.
 */
#include "core/data_dir.h"

#include <filesystem>

#include "core/data_file.h"
#include "core/system_text.h"

namespace rongfan::core {
namespace fs = std::filesystem;

std::string withTrailingSeparator(std::string dir) {
  // Either separator counts as already present, so a Windows path ending in '/' or '\\' is not
  // given a second one.
  if (!dir.empty() && dir.back() != '/' && dir.back() != fs::path::preferred_separator) {
    dir += static_cast<char>(fs::path::preferred_separator);
  }
  return dir;
}

std::string resolveDataDir(const std::optional<std::string>& option) {
  // An empty option is treated as absent and falls through to the environment variable.
  if (option && !option->empty()) return withTrailingSeparator(*option);
  if (const auto env = environmentValue("RONGFAN_DATA_DIR")) return withTrailingSeparator(*env);
  if (const auto folder = localApplicationDataFolder()) {
    return withTrailingSeparator(pathToUtf8(*folder / "rongfan"));
  }
  return withTrailingSeparator(pathToUtf8(fs::temp_directory_path() / "rongfan"));
}

bool ensureDirectory(const std::string& dir) {
  std::error_code ec;
  // An empty path means the current folder, so there is nothing to create.
  if (dir.empty()) return true;
  const fs::path folder = pathFromUtf8(dir);
  fs::create_directories(folder, ec);
  // The create error is ignored; the directory test decides. A file already at that path therefore
  // gives false.
  return fs::is_directory(folder, ec);
}

bool writeFileAtomically(const std::string& path, std::string_view bytes) {
  // The FileError is dropped here; only success or failure is passed on.
  return replaceDataFile(path, bytes).ok();
}

std::optional<std::string> readFile(const std::string& path) { return readDataFile(path).bytes; }

}  // namespace rongfan::core
