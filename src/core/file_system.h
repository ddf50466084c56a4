#pragma once

// The few file calls that differ between POSIX and Windows, in one place:
// file_system_posix.cpp and file_system_win32.cpp. Paths are std::filesystem
// paths (wide on Windows); see core/system_text.h for UTF-8 text.

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace rongfan::core {

// What tells one state of a regular file from another without reading it.
struct FileStamp {
  bool exists = false;  // false also for anything but a regular file
  std::uint64_t device = 0;
  std::uint64_t inode = 0;  // the file index on Windows
  std::uint64_t size = 0;
  std::int64_t mtimeNs = 0;
  bool operator==(const FileStamp&) const = default;
};

FileStamp fileStamp(const std::filesystem::path& path);

// Creates `path` (it must not exist yet), writes the bytes and waits until
// they are on the disk. False on any failure; a partly written file is left
// for the caller to remove.
bool writeNewFileDurably(const std::filesystem::path& path, std::string_view bytes);

// Puts `from` in the place of `to` in one step, replacing `to` when it
// exists: a reader sees the old file or the new one, never neither. Both are
// in the same folder.
bool replaceFile(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace rongfan::core
