#include "core/data_dir.h"

#include <cstdlib>
#include <filesystem>

#include "core/data_file.h"

namespace rongfan::core {
namespace fs = std::filesystem;

std::string withTrailingSeparator(std::string dir) {
  if (!dir.empty() && dir.back() != '/' && dir.back() != fs::path::preferred_separator) {
    dir += static_cast<char>(fs::path::preferred_separator);
  }
  return dir;
}

std::string resolveDataDir(const std::optional<std::string>& option) {
  if (option && !option->empty()) return withTrailingSeparator(*option);
  if (const char* env = std::getenv("RONGFAN_DATA_DIR"); env && *env) {
    return withTrailingSeparator(env);
  }
#ifdef _WIN32
  if (const char* appData = std::getenv("APPDATA"); appData && *appData) {
    return withTrailingSeparator((fs::path(appData) / "rongfan").string());
  }
#endif
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    return withTrailingSeparator((fs::path(xdg) / "rongfan").string());
  }
  const char* home = std::getenv("HOME");
  const fs::path base = (home && *home) ? fs::path(home) : fs::temp_directory_path();
  return withTrailingSeparator((base / ".local" / "share" / "rongfan").string());
}

bool ensureDirectory(const std::string& dir) {
  std::error_code ec;
  if (dir.empty()) return true;
  fs::create_directories(dir, ec);
  return fs::is_directory(dir, ec);
}

bool writeFileAtomically(const std::string& path, std::string_view bytes) {
  return replaceDataFile(path, bytes).ok();
}

std::optional<std::string> readFile(const std::string& path) { return readDataFile(path).bytes; }

}  // namespace rongfan::core
