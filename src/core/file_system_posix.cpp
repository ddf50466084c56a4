/*
 * Implements the file calls for POSIX systems: fileStamp reads stat data, writeNewFileDurably
 * creates, writes and syncs a new file, and replaceFile renames over the target.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "core/file_system.h"

namespace rongfan::core {

FileStamp fileStamp(const std::filesystem::path& path) {
  struct stat st {};
  // stat follows symbolic links; a missing path or anything but a regular file yields the
  // all-default stamp, so all such stamps compare equal.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  return {true, static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
          static_cast<std::uint64_t>(st.st_size),
          static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
}

bool writeNewFileDurably(const std::filesystem::path& path, std::string_view bytes) {
  // O_EXCL makes the open fail when the path already exists.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  bool ok = true;
  // write may store fewer bytes than asked, so the loop advances by what was written; EINTR
  // retries the same call.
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
  // Close runs even after a failure so the descriptor is released, and its own error also counts
  // as failure.
  if (::close(fd) != 0) ok = false;
  return ok;
}

bool replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace rongfan::core
