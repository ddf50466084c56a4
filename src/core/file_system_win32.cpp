/*
 * Implements the same file calls with Win32: fileStamp opens an attributes-only handle and reads
 * its file information, writeNewFileDurably writes through a handle and flushes it, and
 * replaceFile moves the file with replace and write-through.
 */
#include <windows.h>

#include "core/file_system.h"

namespace rongfan::core {
namespace {

// Joins two 32-bit halves into one value: high 1 and low 2 give 4294967298.
std::uint64_t joined(DWORD high, DWORD low) {
  return (static_cast<std::uint64_t>(high) << 32) | low;
}

}  // namespace

FileStamp fileStamp(const std::filesystem::path& path) {
  // Asking only for attributes, and sharing read, write and delete, lets the stamp be taken while
  // other handles have the file open.
  const HANDLE h = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return {};
  BY_HANDLE_FILE_INFORMATION info{};
  // FILE_TYPE_DISK excludes pipes and character devices, matching the regular-file check on POSIX.
  const bool ok = GetFileInformationByHandle(h, &info) != 0 &&
                  (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
                  GetFileType(h) == FILE_TYPE_DISK;
  CloseHandle(h);
  if (!ok) return {};
  // FILETIME counts 100 ns steps.
  const auto mtime = static_cast<std::int64_t>(
      joined(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime));
  return {true, info.dwVolumeSerialNumber, joined(info.nFileIndexHigh, info.nFileIndexLow),
          joined(info.nFileSizeHigh, info.nFileSizeLow), mtime * 100};
}

bool writeNewFileDurably(const std::filesystem::path& path, std::string_view bytes) {
  // CREATE_NEW fails when the file exists; share mode 0 keeps others from opening it during the
  // write.
  const HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  bool ok = true;
  while (ok && left > 0) {
    // WriteFile takes a DWORD length, so a large buffer goes out in pieces of at most 1 GiB;
    // requiring written > 0 keeps the loop from spinning.
    const DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
    DWORD written = 0;
    ok = WriteFile(h, p, chunk, &written, nullptr) != 0 && written > 0;
    p += written;
    left -= written;
  }
  if (ok && !FlushFileBuffers(h)) ok = false;
  if (!CloseHandle(h)) ok = false;
  return ok;
}

bool replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  // Write-through: the call returns once the new name is on the disk, as a
  // folder sync does on POSIX.
  return MoveFileExW(from.c_str(), to.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

}  // namespace rongfan::core
