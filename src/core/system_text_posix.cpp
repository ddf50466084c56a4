/*
 * POSIX versions of the system text functions, passing environment values and arguments through as
 * bytes without conversion.
 */
#include <cstdlib>

#include "core/system_text.h"

namespace rongfan::core {

std::optional<std::string> environmentValue(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

std::vector<std::string> commandLineArguments(int argc, char** argv) {
  // argv[0] is the program name and skipped; argc 0 gives no arguments instead of a reversed
  // range.
  if (argc < 1) return {};
  return std::vector<std::string>(argv + 1, argv + argc);
}

void useUtf8StandardStreams() {}

std::optional<std::filesystem::path> localApplicationDataFolder() {
  // An empty XDG_DATA_HOME counts as unset, because environmentValue drops empty values, so HOME
  // is tried.
  if (const auto xdg = environmentValue("XDG_DATA_HOME")) return std::filesystem::path(*xdg);
  if (const auto home = environmentValue("HOME")) {
    return std::filesystem::path(*home) / ".local" / "share";
  }
  return std::nullopt;
}

}  // namespace rongfan::core
