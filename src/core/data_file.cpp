/*
 * Implements the data-file reader and the one locked writer. updateDataFile resolves links,
 * creates the folder, takes the ".NAME.lock" lock, clears stale temporaries, stats the target and,
 * when asked, rereads it. It then lets the caller's edit choose the new content and, through
 * writeBeside, writes an optional backup and then the new file. replaceDataFile is the same writer
 * with rereading turned off. FileError turns a Fault into English or Chinese text and falls back
 * to the system's detail for Other.
 */
#include "core/data_file.h"

#include <memory>

namespace rongfan::core {
namespace {

using fileops::Fault;

// A path split at its last separator; the folder is "." when the path has none.
struct Place {
  std::string folder;
  std::string name;
};

#ifdef _WIN32
constexpr const char* kSeparators = "/\\";
#else
constexpr const char* kSeparators = "/";
#endif

// "/a/b.ini" gives {"/a", "b.ini"}, "/x" gives {"/", "x"}, and "b.ini" gives {".", "b.ini"}. On
// Windows a backslash also splits.
Place placeOf(const std::string& path) {
  const auto slash = path.find_last_of(kSeparators);
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

std::string inFolder(const std::string& folder, const std::string& name) {
  // Joining at the root gives "/name" instead of "//name".
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// An empty run is not a number, so a name like ".x..tmp" is never taken for a temporary file.
bool allDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The outcome keeps its default, Failed, so ok() is false.
WriteResult failed(Fault fault, bool writing, const std::string& path, std::string detail = {}) {
  WriteResult r;
  r.error = FileError{fault, writing, path, std::move(detail)};
  return r;
}

WriteResult failed(const fileops::Status& status, bool writing, const std::string& path) {
  return failed(status.fault, writing, path, status.detail);
}

// Temporary files of writers killed before this process started; younger
// ones may belong to a writer that is still at work on another file.
void removeLeftovers(const std::string& folder) {
  const std::int64_t start = fileops::processStartNs();
  for (const std::string& name : fileops::listFolder(folder)) {
    // Only names of the temporary-file pattern are touched; the user's own files in the folder
    // never are.
    if (!isOwnTemporaryName(name)) continue;
    const std::string path = inFolder(folder, name);
    fileops::Entry e;
    // An entry that cannot be stated or has just vanished is skipped rather than reported.
    if (fileops::statPath(path, e).ok() && e.exists && e.mtimeNs < start) {
      fileops::removeEntry(path);
    }
  }
}

// Writes `bytes` as a new file beside `target` and renames it over it.
fileops::Status writeBeside(const Place& place, const std::string& target, std::string_view bytes,
                            const fileops::Entry* like, fileops::Entry& written) {
  // The temporary file sits in the target's own folder because replaceEntry renames within one
  // folder. For "data.ini" it becomes ".data.ini.<digits>.tmp", which isOwnTemporaryName accepts.
  const std::string tmp =
      inFolder(place.folder, "." + place.name + "." + fileops::uniqueNumber() + ".tmp");
  fileops::Status s = fileops::writeNewFile(tmp, bytes, like, written);
  if (!s.ok()) return s;
  s = fileops::replaceEntry(tmp, target);
  // A failed rename removes the temporary file, so nothing is left behind.
  if (!s.ok()) fileops::removeEntry(tmp);
  return s;
}

}  // namespace

std::string FileError::englishCause() const {
  switch (fault) {
    case Fault::None:
      return "no error";
    case Fault::NotFound:
      return "no such file or folder";
    case Fault::PermissionDenied:
      return "permission denied";
    case Fault::NotRegular:
      return "not a regular file";
    case Fault::TooLarge:
      return "larger than 64 MiB";
    case Fault::NoSpace:
      return "disk full";
    case Fault::ReadOnlyFileSystem:
      return "read-only file system";
    case Fault::ReadOnlyFile:
      return "read-only file (no write permission)";
    case Fault::Locked:
      return "locked by another program; try again later";
    case Fault::Other:
      break;
  }
  // Other, or any fault without a name of ours, shows the system's text, or "unknown error" when
  // there is none.
  return detail.empty() ? "unknown error" : detail;
}

std::string FileError::chineseCause() const {
  switch (fault) {
    case Fault::None:
      return "无错误";
    case Fault::NotFound:
      return "文件或文件夹不存在";
    case Fault::PermissionDenied:
      return "权限不足";
    case Fault::NotRegular:
      return "不是普通文件";
    case Fault::TooLarge:
      return "文件超过 64 MiB";
    case Fault::NoSpace:
      return "磁盘已满";
    case Fault::ReadOnlyFileSystem:
      return "文件系统为只读";
    case Fault::ReadOnlyFile:
      return "文件为只读";
    case Fault::Locked:
      return "正被另一个程序写入，请稍后重试";
    case Fault::Other:
      break;
  }
  return detail.empty() ? "未知错误" : detail;
}

std::string FileError::english() const {
  return (writing ? "cannot write " : "cannot read ") + path + ": " + englishCause();
}

std::string FileError::chinese() const {
  return (writing ? "无法写入数据文件 " : "无法读取数据文件 ") + path + "：" + chineseCause();
}

ReadResult readDataFile(const std::string& path) {
  ReadResult r;
  std::string bytes;
  const fileops::Status s = fileops::readRegularFile(path, kMaxDataFileBytes, bytes);
  if (s.ok()) {
    r.bytes = std::move(bytes);
  } else if (s.fault != Fault::NotFound) {
    r.error = FileError{s.fault, false, path, s.detail};
  }
  return r;
}

WriteResult updateDataFile(const std::string& path, const Edit& edit, const WriteOptions& options) {
  // The lock and the temporary file go beside the final target, so a symbolic link at `path` stays
  // a link.
  const std::string target = fileops::resolveLinks(path);
  const Place place = placeOf(target);
  // Errors name the path as the caller gave it, not the resolved target.
  if (const auto s = fileops::makeFolders(place.folder); !s.ok()) return failed(s, true, path);

  fileops::Status status;
  const auto lock = fileops::FileLock::acquire(inFolder(place.folder, "." + place.name + ".lock"),
                                               options.lockWait, status);
  if (!lock) return failed(status, true, path);
  removeLeftovers(place.folder);

  fileops::Entry old;
  // A failing stat is reported as a read error; a missing file is not a failure here.
  if (const auto s = fileops::statPath(target, old); !s.ok()) return failed(s, false, path);
  // Reading is needed when the edit wants the content or a backup must be kept.
  const bool reading = options.readCurrent || options.backupPath.has_value();
  // A non-regular entry is reported as a read fault only when it had to be read; a plain
  // replacement reports it as a write fault.
  if (old.exists && !old.regular) return failed(Fault::NotRegular, !reading, path);

  std::optional<std::string> current;
  if (old.exists && reading) {
    std::string bytes;
    const fileops::Status s = fileops::readRegularFile(target, kMaxDataFileBytes, bytes);
    if (!s.ok()) return failed(s, false, path);
    current = std::move(bytes);
  }

  // When readCurrent is false the edit sees no content, even if the file was read for the backup.
  std::optional<std::string> next = edit(options.readCurrent ? current : std::nullopt);
  if (!next) {
    WriteResult r;
    r.outcome = WriteOutcome::Unchanged;
    // Unchanged returns the content that was read, or "" when the file was not read or was
    // missing.
    r.bytes = current.value_or(std::string());
    return r;
  }
  // Without a write bit the user meant the file to stay as it is.
  if (old.exists && !old.writable) return failed(Fault::ReadOnlyFile, true, path);

  // A backup is made only when old content was read, so a missing file makes none.
  if (options.backupPath && current) {
    const std::string backup = fileops::resolveLinks(*options.backupPath);
    fileops::Entry ignored;
    // The backup takes the old file's mode. A backup failure returns before the target is touched.
    if (const auto s = writeBeside(placeOf(backup), backup, *current, &old, ignored); !s.ok()) {
      return failed(s, true, *options.backupPath);
    }
  }

  WriteResult r;
  // A new file gets the default mode; a replacement keeps the old one. r.stamp receives what was
  // written.
  if (const auto s = writeBeside(place, target, *next, old.exists ? &old : nullptr, r.stamp);
      !s.ok()) {
    return failed(s, true, path);
  }
  r.outcome = WriteOutcome::Written;
  r.bytes = std::move(*next);
  return r;
}

WriteResult replaceDataFile(const std::string& path, std::string_view bytes,
                            const WriteOptions& options) {
  WriteOptions o = options;
  // Only the edit's input is switched off; a requested backup still reads the old content.
  o.readCurrent = false;
  return updateDataFile(
      path, [&](const std::optional<std::string>&) { return std::string(bytes); }, o);
}

bool isOwnTemporaryName(std::string_view name) {
  // ".zhibiao-check-12.ini" matches; the length test demands at least one digit between prefix and
  // ".ini".
  constexpr std::string_view check = ".zhibiao-check-";
  if (name.substr(0, check.size()) == check && name.size() > check.size() + 4 &&
      name.substr(name.size() - 4) == ".ini") {
    return allDigits(name.substr(check.size(), name.size() - check.size() - 4));
  }
  constexpr std::string_view tmp = ".tmp";
  if (name.size() < 8 || name.front() != '.' || name.substr(name.size() - tmp.size()) != tmp) {
    return false;
  }
  const std::string_view stem = name.substr(0, name.size() - tmp.size());
  const auto dot = stem.rfind('.');
  // ".data.ini.123.tmp" has the stem ".data.ini.123", with the last dot at index 9 and "123" after
  // it, so it matches. dot > 1 requires a non-empty NAME after the leading dot.
  return dot != std::string_view::npos && dot > 1 && allDigits(stem.substr(dot + 1));
}

}  // namespace rongfan::core
