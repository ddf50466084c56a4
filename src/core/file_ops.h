// The few file-system operations the data files rest on, behind one small
// interface so that each system has one implementation of it
// (file_ops_posix.cpp, file_ops_win32.cpp). Everything above it (core/data_file.h) is
// written against this header only.
//
// What every implementation promises:
//  - statPath follows links and says what the final entry is; a missing entry
//    is not an error.
//  - readRegularFile follows links, reads only a regular file and never
//    blocks opening one (a FIFO or a device is NotRegular), and reads at most
//    `limit` bytes: a longer file is TooLarge, also one that grows meanwhile.
//  - resolveLinks gives the path a write must replace: the final target of a
//    chain of symbolic links (which need not exist yet), else the path itself.
//  - FileLock holds an exclusive advisory lock on a lock file (created when
//    missing, never removed), waiting for it at most the given time. It is
//    released when the object goes; a killed process releases it too.
//  - writeNewFile creates a file that did not exist (never writing through an
//    entry already there), with the mode (and, where permitted, the owner) of
//    `like` or else mode 0644, writes every byte and flushes it to the disk,
//    and returns what the new file is.
//  - replaceEntry renames one entry over another of the same folder in one
//    step, then flushes the folder so that the rename survives a power loss.
//  - Faults are classified the same way everywhere (Fault below); `detail`
//    is the system's own text for anything else.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rongfan::core::fileops {

enum class Fault {
  None,
  NotFound,
  PermissionDenied,
  NotRegular,  // a FIFO, a device, a folder ...
  TooLarge,
  NoSpace,             // disk full or quota exhausted
  ReadOnlyFileSystem,  // the folder lies on a read-only file system
  ReadOnlyFile,        // the file has no write permission
  Locked,              // another program held the lock for the whole wait
  Other,
};

struct Status {
  Fault fault = Fault::None;
  std::string detail;  // the system's text, for Other

  bool ok() const { return fault == Fault::None; }
};

// An entry as stat() sees it through links; identity and age of a file.
struct Entry {
  bool exists = false;
  bool regular = false;
  bool writable = false;  // a write bit is set and this process may write it
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t mtimeNs = 0;
  unsigned mode = 0;  // permission bits
  std::int64_t uid = -1;
  std::int64_t gid = -1;

  // Same file, same content as far as the file system tells.
  bool sameStamp(const Entry& o) const {
    return exists == o.exists && regular == o.regular && device == o.device && inode == o.inode &&
           size == o.size && mtimeNs == o.mtimeNs;
  }
};

Status statPath(const std::string& path, Entry& entry);

Status readRegularFile(const std::string& path, std::size_t limit, std::string& bytes);

std::string resolveLinks(const std::string& path);

class FileLock {
 public:
  // Waits at most `wait` for the lock; Locked when another holder kept it,
  // or the fault that kept the lock file from being opened.
  static std::unique_ptr<FileLock> acquire(const std::string& lockPath,
                                           std::chrono::milliseconds wait, Status& status);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  explicit FileLock(int handle) : handle_(handle) {}
  int handle_;
};

Status writeNewFile(const std::string& path, std::string_view bytes, const Entry* like,
                    Entry& written);

Status replaceEntry(const std::string& from, const std::string& to);

// Removes an entry; a missing one is fine.
void removeEntry(const std::string& path);

// Names of the entries of a folder (no "." and ".."); empty when unreadable.
std::vector<std::string> listFolder(const std::string& folder);

// When this process started, on the clock of file modification times.
std::int64_t processStartNs();

// A number for temporary names, different in every process and call.
std::string uniqueNumber();

// Creates a folder and its parents.
Status makeFolders(const std::string& folder);

}  // namespace rongfan::core::fileops
