#include "core/data_dir.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace rongfan::core {
namespace fs = std::filesystem;

namespace {

// Writes the bytes and waits until they are on the disk, so that the rename
// that follows never exposes a file whose content is still in flight.
bool writeAndSync(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  bool ok = true;
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  return ok;
}

}  // namespace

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
  const fs::path target(path);
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  if (!ensureDirectory(folder.string())) return false;
  std::random_device rd;
  const fs::path tmp =
      folder / ("." + target.filename().string() + "." + std::to_string(rd()) + ".tmp");
  if (!writeAndSync(tmp.string(), bytes)) {
    std::error_code ec;
    fs::remove(tmp, ec);
    return false;
  }
  std::error_code ec;
  fs::rename(tmp, target, ec);
  if (ec) {
    fs::remove(tmp, ec);
    return false;
  }
  return true;
}

std::optional<std::string> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(ss).str();
}

}  // namespace rongfan::core
