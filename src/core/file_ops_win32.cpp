// The file operations of core/file_ops.h on Windows: paths are UTF-8 text
// turned into UTF-16 for the wide calls. Where Windows has no POSIX notion
// the nearest one stands in: the read-only attribute for a file without write
// bits, the volume serial number and file index for device and inode, a lock
// on the lock file's first byte for flock.
#include <windows.h>
// winioctl.h needs windows.h first.
#include <io.h>
#include <winioctl.h>

#include <atomic>
#include <cstring>
#include <random>
#include <thread>

#include "core/file_ops.h"
#include "core/system_text.h"
#include "core/utf16_win32.h"

namespace rongfan::core::fileops {
namespace {

std::wstring wide(const std::string& path) { return pathFromUtf8(path).wstring(); }

// FILETIME counts 100 ns steps since 1601, on files and on the clock alike.
std::int64_t nanoseconds(const FILETIME& t) {
  const auto ticks = (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  return static_cast<std::int64_t>(ticks) * 100;
}

std::int64_t nowNs() {
  FILETIME t{};
  GetSystemTimePreciseAsFileTime(&t);
  return nanoseconds(t);
}
const std::int64_t kStartNs = nowNs();

std::string systemText(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), reinterpret_cast<LPWSTR>(&text),
      0, nullptr);
  std::string out = n > 0 ? utf16ToUtf8(std::wstring_view(text, n)) : std::string();
  LocalFree(text);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == '.')) {
    out.pop_back();
  }
  return out.empty() ? "Windows error " + std::to_string(error) : out;
}

Status fromError(DWORD error) {
  switch (error) {
    case ERROR_SUCCESS:
      return {};
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
      return {Fault::PermissionDenied, systemText(error)};
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return {Fault::NoSpace, systemText(error)};
    case ERROR_WRITE_PROTECT:
      return {Fault::ReadOnlyFileSystem, systemText(error)};
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
      return {Fault::NotFound, systemText(error)};
    case ERROR_FILE_TOO_LARGE:
      return {Fault::TooLarge, systemText(error)};
    case ERROR_DIRECTORY:
      return {Fault::NotRegular, systemText(error)};
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return {Fault::Locked, systemText(error)};
    default:
      return {Fault::Other, systemText(error)};
  }
}

Status lastError() { return fromError(GetLastError()); }

// Closes a handle at the end of a scope.
struct Handle {
  HANDLE h;
  explicit Handle(HANDLE handle) : h(handle) {}
  ~Handle() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool ok() const { return h != INVALID_HANDLE_VALUE; }
};

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Permission bits as a POSIX reader would expect them.
unsigned modeOf(DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return 0777;
  return (attributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
}

Entry entryOf(HANDLE h) {
  Entry e;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info)) return e;
  e.exists = true;
  e.regular =
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && GetFileType(h) == FILE_TYPE_DISK;
  e.device = info.dwVolumeSerialNumber;
  e.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  e.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  e.mtimeNs = nanoseconds(info.ftLastWriteTime);
  e.mode = modeOf(info.dwFileAttributes);
  e.writable = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) == 0;
  return e;
}

std::string folderOf(const std::string& path) {
  const auto slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return ".";
  if (slash == 0) return path.substr(0, 1);
  return path.substr(0, slash);
}

// The target of one symbolic link, as written in it; empty when `path` is no
// symbolic link.
std::string linkTarget(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(wide(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return {};
  }
  Handle link(CreateFileW(wide(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                          FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!link.ok()) return {};
  // The symbolic-link form of the system's reparse data.
  struct SymbolicLinkData {
    ULONG tag;
    USHORT dataLength;
    USHORT reserved;
    USHORT substituteOffset;
    USHORT substituteLength;
    USHORT printOffset;
    USHORT printLength;
    ULONG flags;
    WCHAR names[1];
  };
  alignas(8) char buffer[MAXIMUM_REPARSE_DATA_BUFFER_SIZE];
  DWORD got = 0;
  if (!DeviceIoControl(link.h, FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer, sizeof buffer, &got,
                       nullptr) ||
      got < sizeof(SymbolicLinkData)) {
    return {};
  }
  const auto* data = reinterpret_cast<const SymbolicLinkData*>(buffer);
  if (data->tag != IO_REPARSE_TAG_SYMLINK) return {};
  std::wstring_view target(data->names + data->printOffset / sizeof(WCHAR),
                           data->printLength / sizeof(WCHAR));
  if (target.empty()) {
    target = std::wstring_view(data->names + data->substituteOffset / sizeof(WCHAR),
                               data->substituteLength / sizeof(WCHAR));
    if (target.starts_with(L"\\??\\")) target.remove_prefix(4);
  }
  return utf16ToUtf8(target);
}

bool isAbsolute(const std::string& path) { return pathFromUtf8(path).is_absolute(); }

// An open file's handle kept by the C runtime, so that FileLock keeps its
// int; closing the descriptor closes the handle and releases the lock.
int descriptorOf(HANDLE h) { return _open_osfhandle(reinterpret_cast<intptr_t>(h), 0); }

}  // namespace

Status statPath(const std::string& path, Entry& entry) {
  entry = Entry{};
  // Opening with no access follows links and reaches folders too.
  Handle h(CreateFileW(wide(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!h.ok()) {
    const Status s = lastError();
    return s.fault == Fault::NotFound ? Status{} : s;
  }
  entry = entryOf(h.h);
  if (entry.writable && entry.regular) {
    // The access-control list may still refuse a write.
    Handle w(CreateFileW(wide(path).c_str(), FILE_WRITE_DATA, kShareAll, nullptr, OPEN_EXISTING, 0,
                         nullptr));
    if (!w.ok() && GetLastError() == ERROR_ACCESS_DENIED) entry.writable = false;
  }
  return {};
}

Status readRegularFile(const std::string& path, std::size_t limit, std::string& bytes) {
  bytes.clear();
  const std::wstring name = wide(path);
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return {Fault::NotRegular, "not a regular file"};
  }
  // Others may write, rename or delete it meanwhile, as on POSIX.
  Handle h(CreateFileW(name.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.ok()) return lastError();
  if (GetFileType(h.h) != FILE_TYPE_DISK) return {Fault::NotRegular, "not a regular file"};
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(h.h, &size)) return lastError();
  if (static_cast<std::uint64_t>(size.QuadPart) > limit) {
    return {Fault::TooLarge, "file too large"};
  }
  bytes.resize(static_cast<std::size_t>(size.QuadPart) + 1);
  std::size_t have = 0;
  for (;;) {
    if (have == bytes.size()) {
      if (have > limit) break;
      bytes.resize(std::min(have * 2 + 4096, limit + 1));
    }
    const std::size_t room = bytes.size() - have;
    DWORD n = 0;
    if (!ReadFile(h.h, bytes.data() + have,
                  room > (1u << 30) ? (1u << 30) : static_cast<DWORD>(room), &n, nullptr)) {
      const Status s = lastError();
      bytes.clear();
      return s;
    }
    if (n == 0) break;
    have += n;
  }
  if (have > limit) {
    bytes.clear();
    return {Fault::TooLarge, "file too large"};
  }
  bytes.resize(have);
  return {};
}

std::string resolveLinks(const std::string& path) {
  std::string current = path;
  for (int depth = 0; depth < 40; ++depth) {
    const std::string target = linkTarget(current);
    if (target.empty()) return current;
    current = isAbsolute(target) ? target : folderOf(current) + "\\" + target;
  }
  return current;
}

std::unique_ptr<FileLock> FileLock::acquire(const std::string& lockPath,
                                            std::chrono::milliseconds wait, Status& status) {
  // Hidden: the lock file is the program's business, not the user's.
  const HANDLE h =
      CreateFileW(wide(lockPath).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                  OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    status = lastError();
    return nullptr;
  }
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    OVERLAPPED whole{};
    if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole)) break;
    const DWORD error = GetLastError();
    if (error != ERROR_LOCK_VIOLATION || std::chrono::steady_clock::now() >= deadline) {
      status = error == ERROR_LOCK_VIOLATION ? Status{Fault::Locked, "locked"} : fromError(error);
      CloseHandle(h);
      return nullptr;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const int fd = descriptorOf(h);
  if (fd < 0) {
    CloseHandle(h);
    status = {Fault::Other, "no descriptor for the lock file"};
    return nullptr;
  }
  status = {};
  return std::unique_ptr<FileLock>(new FileLock(fd));
}

FileLock::~FileLock() { _close(handle_); }

Status writeNewFile(const std::string& path, std::string_view bytes, const Entry* like,
                    Entry& written) {
  // A new file takes the folder's access-control list, the Windows form of
  // the mode; `like` can only be writable here (a read-only file is refused
  // before), so there is no attribute to carry over.
  (void)like;
  const std::wstring name = wide(path);
  Handle h(CreateFileW(name.c_str(), GENERIC_WRITE | GENERIC_READ, 0, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.ok()) return lastError();
  Status status;
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (status.ok() && left > 0) {
    DWORD n = 0;
    const DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
    if (!WriteFile(h.h, p, chunk, &n, nullptr)) {
      status = lastError();
      break;
    }
    p += n;
    left -= n;
  }
  // Full disks often say so only here.
  if (status.ok() && !FlushFileBuffers(h.h)) status = lastError();
  if (status.ok()) written = entryOf(h.h);
  CloseHandle(h.h);
  h.h = INVALID_HANDLE_VALUE;
  if (!status.ok()) {
    DeleteFileW(name.c_str());
    return status;
  }
  return {};
}

Status replaceEntry(const std::string& from, const std::string& to) {
  // Write-through: the call returns once the new name is on the disk, as the
  // folder sync does on POSIX. A program that holds the old file open without
  // letting others delete it (a virus scanner, an indexer, a reader of the C
  // runtime) makes the rename fail; it is tried again for up to two seconds.
  const std::wstring source = wide(from);
  const std::wstring target = wide(to);
  for (int attempt = 0;; ++attempt) {
    if (MoveFileExW(source.c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return {};
    }
    const DWORD error = GetLastError();
    if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) return fromError(error);
    if (attempt == 80) {
      Handle probe(
          CreateFileW(target.c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr));
      const bool held = !probe.ok() && GetLastError() == ERROR_SHARING_VIOLATION;
      return held ? Status{Fault::Locked, systemText(ERROR_SHARING_VIOLATION)} : fromError(error);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
}

void removeEntry(const std::string& path) { DeleteFileW(wide(path).c_str()); }

std::vector<std::string> listFolder(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found{};
  const HANDLE h = FindFirstFileW((wide(folder) + L"\\*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring_view name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(utf16ToUtf8(name));
  } while (FindNextFileW(h, &found));
  FindClose(h);
  return names;
}

std::int64_t processStartNs() { return kStartNs; }

std::string uniqueNumber() {
  static std::atomic<unsigned> counter{0};
  std::random_device rd;
  return std::to_string(GetCurrentProcessId()) + std::to_string(counter++) +
         std::to_string(rd() % 100000);
}

Status makeFolders(const std::string& folder) {
  if (folder.empty()) return {};
  const std::filesystem::path p = pathFromUtf8(folder);
  const DWORD attributes = GetFileAttributesW(p.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    // As on POSIX, a file where a folder should be means no such folder.
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? Status{}
                                                   : Status{Fault::NotFound, "not a folder"};
  }
  const std::filesystem::path parent = p.parent_path();
  if (!parent.empty() && parent != p && parent.has_relative_path()) {
    if (const Status s = makeFolders(pathToUtf8(parent)); !s.ok()) return s;
  }
  if (!CreateDirectoryW(p.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    return lastError();
  }
  return {};
}

}  // namespace rongfan::core::fileops
