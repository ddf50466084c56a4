// The file operations of core/file_ops.h on POSIX systems.
#if !defined(_WIN32)

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <random>
#include <thread>

#include "core/file_ops.h"

namespace rongfan::core::fileops {
namespace {

// Taken when the program is loaded, which is as good as its start.
std::int64_t nowNs() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  // CLOCK_REALTIME is the clock behind st_mtim, so kStartNs can be compared with file modification
  // times.
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}
const std::int64_t kStartNs = nowNs();

// Maps errno to a Fault, keeping strerror as the detail; 0 gives an ok Status.
Status fromErrno(int error) {
  switch (error) {
    case 0:
      return {};
    case EACCES:
    case EPERM:
      return {Fault::PermissionDenied, std::strerror(error)};
    case ENOSPC:
    case EDQUOT:
      return {Fault::NoSpace, std::strerror(error)};
    case EROFS:
      return {Fault::ReadOnlyFileSystem, std::strerror(error)};
    case ENOENT:
    // ENOTDIR means a part of the path is a file, so the entry does not exist.
    case ENOTDIR:
      return {Fault::NotFound, std::strerror(error)};
    case EFBIG:
      return {Fault::TooLarge, std::strerror(error)};
    case EISDIR:
    case ENXIO:  // a FIFO without a reader, a socket
      return {Fault::NotRegular, std::strerror(error)};
    default:
      return {Fault::Other, std::strerror(error)};
  }
}

Entry entryOf(const struct stat& st) {
  Entry e;
  // writable is left false here; statPath fills it in.
  e.exists = true;
  e.regular = S_ISREG(st.st_mode);
  e.device = static_cast<std::uint64_t>(st.st_dev);
  e.inode = static_cast<std::uint64_t>(st.st_ino);
  e.size = static_cast<std::uint64_t>(st.st_size);
  e.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  // 07777 keeps the permission bits along with setuid, setgid and sticky.
  e.mode = static_cast<unsigned>(st.st_mode & 07777);
  e.uid = static_cast<std::int64_t>(st.st_uid);
  e.gid = static_cast<std::int64_t>(st.st_gid);
  return e;
}

std::string folderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

Status statPath(const std::string& path, Entry& entry) {
  entry = Entry{};
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    const int error = errno;
    // A missing entry is success with exists left false.
    if (error == ENOENT || error == ENOTDIR) return {};
    return fromErrno(error);
  }
  entry = entryOf(st);
  // Root may write anything: a file without any write bit still counts as
  // read-only, as the user meant it.
  entry.writable = (entry.mode & 0222) != 0 && ::access(path.c_str(), W_OK) == 0;
  return {};
}

Status readRegularFile(const std::string& path, std::size_t limit, std::string& bytes) {
  bytes.clear();
  // O_NONBLOCK: opening a FIFO must not wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return fromErrno(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const Status s = fromErrno(errno);
    ::close(fd);
    return s;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return {Fault::NotRegular, "not a regular file"};
  }
  // This size check is only a first test; the file may still grow while it is read.
  if (static_cast<std::uint64_t>(st.st_size) > limit) {
    ::close(fd);
    return {Fault::TooLarge, "file too large"};
  }
  // One byte more than the stat size is read, so reaching EOF exactly at size+1 bytes means the
  // file grew. A 100-byte file gets a 101-byte buffer.
  bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
  std::size_t have = 0;
  Status status;
  for (;;) {
    if (have == bytes.size()) {
      if (have > limit) break;
      // Growth is capped at limit + 1, so at most one byte past the limit is read before TooLarge.
      bytes.resize(std::min(have * 2 + 4096, limit + 1));
    }
    const ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
    if (n < 0) {
      // A read cut short by a signal is retried.
      if (errno == EINTR) continue;
      status = fromErrno(errno);
      break;
    }
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (status.ok() && have > limit) status = {Fault::TooLarge, "file too large"};
  if (!status.ok()) {
    bytes.clear();
    return status;
  }
  bytes.resize(have);
  return {};
}

std::string resolveLinks(const std::string& path) {
  std::string current = path;
  // As many links as the system itself follows; a loop stops there.
  for (int depth = 0; depth < 40; ++depth) {
    struct stat st {};
    // Stops at the first entry that is not a link or cannot be stated, so a chain ending in a
    // missing file gives that file's path.
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::string target(4096, '\0');
    const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
    // readlink adds no terminator, and a result that fills the buffer may be cut short, so the
    // link itself is returned.
    if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return current;
    target.resize(static_cast<std::size_t>(n));
    // A relative target is taken from the link's folder: "/d/a" pointing to "b" gives "/d/b".
    current = target.front() == '/' ? target : folderOf(current) + "/" + target;
  }
  return current;
}

std::unique_ptr<FileLock> FileLock::acquire(const std::string& lockPath,
                                            std::chrono::milliseconds wait, Status& status) {
  // O_NOFOLLOW refuses to open a symbolic link standing at the lock path.
  int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    const int error = errno;
    // Another user's lock file can still be locked through a read-only handle.
    if (error == EACCES) fd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
      // The first open's error is reported when the read-only retry also fails.
      status = fromErrno(error);
      return nullptr;
    }
  }
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    // The lock is polled without blocking every 5 ms; a wait of 0 tries once.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
      // errno is read before close can change it.
      status = errno == EWOULDBLOCK ? Status{Fault::Locked, "locked"} : fromErrno(errno);
      ::close(fd);
      return nullptr;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  status = {};
  return std::unique_ptr<FileLock>(new FileLock(fd));
}

// Closing the descriptor releases the flock.
FileLock::~FileLock() { ::close(handle_); }

Status writeNewFile(const std::string& path, std::string_view bytes, const Entry* like,
                    Entry& written) {
  // Readable by the owner only until it has the mode it is meant to have.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return fromErrno(errno);
  Status status;
  const auto fail = [&](int error) {
    if (status.ok()) status = fromErrno(error);
  };
  if (like && like->exists) {
    // Only root can give the file back to its owner; others keep their own.
    if (::fchown(fd, static_cast<uid_t>(like->uid), static_cast<gid_t>(like->gid)) != 0) {
      // A failed chown is ignored; the file keeps this process's owner.
      errno = 0;
    }
    if (::fchmod(fd, static_cast<mode_t>(like->mode)) != 0) fail(errno);
  } else {
    // umask can only be read by setting it, so it is set to 0 and restored at once. With umask 022
    // the mode is 0644; with 077 it is 0600.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(fd, 0644 & ~mask) != 0) fail(errno);
  }
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (status.ok() && left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno);
      break;
    }
    p += n;
    // A partial write advances the pointer and writes the rest.
    left -= static_cast<std::size_t>(n);
  }
  // Full disks often say so only here.
  if (status.ok() && ::fsync(fd) != 0) fail(errno);
  struct stat st {};
  if (status.ok() && ::fstat(fd, &st) != 0) fail(errno);
  // The descriptor is closed even after a fault, and a failing close is itself a fault.
  if (::close(fd) != 0) fail(errno);
  if (!status.ok()) {
    ::unlink(path.c_str());
    return status;
  }
  // The stamp is taken after fsync, so it shows the file as it is on disk.
  written = entryOf(st);
  return {};
}

Status replaceEntry(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return fromErrno(errno);
  // Some file systems cannot sync a folder; the rename has happened anyway.
  const int dir = ::open(folderOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

void removeEntry(const std::string& path) { ::unlink(path.c_str()); }

std::vector<std::string> listFolder(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return names;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    // "." and ".." are left out of the list.
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

std::int64_t processStartNs() { return kStartNs; }

std::string uniqueNumber() {
  static std::atomic<unsigned> counter{0};
  std::random_device rd;
  // Digits only: process id, then the per-process counter, then a random part. Process 1234 with
  // counter 0 and random 567 gives "12340567".
  return std::to_string(::getpid()) + std::to_string(counter++) + std::to_string(rd() % 100000);
}

Status makeFolders(const std::string& folder) {
  if (folder.empty()) return {};
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // ec.value() is treated as an errno code here.
  if (ec) return fromErrno(ec.value());
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return fromErrno(errno);
  // An existing non-folder at that path is reported as NotRegular.
  if (!S_ISDIR(st.st_mode)) return {Fault::NotRegular, "not a folder"};
  return {};
}

}  // namespace rongfan::core::fileops

#endif
