#pragma once

#include <optional>
#include <string>

namespace rongfan::core {

// The data folder, always with a trailing separator. In order: the
// --data-dir option, the RONGFAN_DATA_DIR environment variable, the user's
// local application data folder (%LOCALAPPDATA%\rongfan\ on Windows,
// $XDG_DATA_HOME/rongfan/, else ~/.local/share/rongfan/, elsewhere). The
// folder itself is created on first write. Paths are UTF-8 text everywhere.
std::string resolveDataDir(const std::optional<std::string>& option = std::nullopt);

// Adds the separator when it is missing ("" stays "").
std::string withTrailingSeparator(std::string dir);

// Creates the folder and its parents; false when that is not possible.
bool ensureDirectory(const std::string& dir);

// Replaces the whole file through the safe writer (core/data_file.h): locked,
// a flushed temporary file renamed over it, links written through, mode
// kept. Creates the folder when needed. False (and `path` untouched) on
// failure; replaceDataFile says why.
bool writeFileAtomically(const std::string& path, std::string_view bytes);

// Reads a whole regular file of at most 64 MiB; no value when it is missing
// or cannot be read (readDataFile says why).
std::optional<std::string> readFile(const std::string& path);

}  // namespace rongfan::core
