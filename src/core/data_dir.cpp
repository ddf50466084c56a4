#include "core/data_dir.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "core/file_system.h"
#include "core/system_text.h"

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
  if (const auto env = environmentValue("RONGFAN_DATA_DIR")) return withTrailingSeparator(*env);
  if (const auto folder = localApplicationDataFolder()) {
    return withTrailingSeparator(pathToUtf8(*folder / "rongfan"));
  }
  return withTrailingSeparator(pathToUtf8(fs::temp_directory_path() / "rongfan"));
}

bool ensureDirectory(const std::string& dir) {
  std::error_code ec;
  if (dir.empty()) return true;
  const fs::path folder = pathFromUtf8(dir);
  fs::create_directories(folder, ec);
  return fs::is_directory(folder, ec);
}

bool writeFileAtomically(const std::string& path, std::string_view bytes) {
  const fs::path target = pathFromUtf8(path);
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (!fs::is_directory(folder, ec)) return false;
  std::random_device rd;
  const fs::path tmp = folder / pathFromUtf8("." + pathToUtf8(target.filename()) + "." +
                                             std::to_string(rd()) + ".tmp");
  if (!writeNewFileDurably(tmp, bytes) || !replaceFile(tmp, target)) {
    fs::remove(tmp, ec);
    return false;
  }
  return true;
}

std::optional<std::string> readFile(const std::string& path) {
  std::ifstream in(pathFromUtf8(path), std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(ss).str();
}

}  // namespace rongfan::core
