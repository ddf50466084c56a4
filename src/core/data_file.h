// Reading and writing the files of the data folder so that no fault can
// leave a file half written, lose another program's write, or silently
// replace what could not be read.
//
// Readers never block and never write: they read only regular files of at
// most kMaxDataFileBytes. Every writer goes through updateDataFile:
//   1. follow symbolic links to the file they name (the link stays a link);
//   2. take the exclusive lock ".NAME.lock" beside that file, waiting at most
//      `lockWait`;
//   3. remove leftovers of earlier, killed writers in that folder (temporary
//      files of our own naming older than this process);
//   4. read the file again under the lock and let the caller decide on the
//      new content from what is there now;
//   5. write it to a new temporary file ".NAME.N.tmp" beside it with the old
//      file's permission bits (and owner, where permitted), flush it, rename
//      it over the file and flush the folder.
// A file without write permission is read-only: nothing is written.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/file_ops.h"

namespace rongfan::core {

inline constexpr std::size_t kMaxDataFileBytes = 64u * 1024u * 1024u;

// Why a data file could not be read or written.
struct FileError {
  fileops::Fault fault = fileops::Fault::Other;
  bool writing = false;
  std::string path;
  std::string detail;  // the system's text, for faults without a name of ours

  // "cannot read PATH: permission denied"
  std::string english() const;
  // "无法读取数据文件 PATH：权限不足"
  std::string chinese() const;
  // The cause alone: "permission denied" / "权限不足".
  std::string englishCause() const;
  std::string chineseCause() const;
};

struct ReadResult {
  std::optional<std::string> bytes;  // no value: missing, or `error`
  std::optional<FileError> error;    // there but unreadable

  bool missing() const { return !bytes && !error; }
};

// Reads a data file without waiting for any lock. A missing file is neither
// bytes nor an error.
ReadResult readDataFile(const std::string& path);

struct WriteOptions {
  std::chrono::milliseconds lockWait{10000};
  // Before the file is replaced, its old content is kept here (replacing any
  // earlier backup in one rename). Nothing is kept when there was no file.
  std::optional<std::string> backupPath;
  // Whether `edit` needs the current content; a plain replacement does not,
  // so that a file we may write but not read can still be replaced.
  bool readCurrent = true;
};

enum class WriteOutcome { Written, Unchanged, Failed };

struct WriteResult {
  WriteOutcome outcome = WriteOutcome::Failed;
  std::optional<FileError> error;  // for Failed
  std::string bytes;               // the file's content now (Written, Unchanged)
  fileops::Entry stamp;            // what the file is now (Written)

  bool ok() const { return outcome != WriteOutcome::Failed; }
};

// The new content from the current one (no value: the file is missing);
// returning no value leaves the file as it is.
using Edit = std::function<std::optional<std::string>(const std::optional<std::string>& current)>;

// The one safe writer (see above). The folder is created when missing.
WriteResult updateDataFile(const std::string& path, const Edit& edit, const WriteOptions& = {});

// The whole file replaced by `bytes`.
WriteResult replaceDataFile(const std::string& path, std::string_view bytes,
                            const WriteOptions& = {});

// Whether a name in the data folder is one of our temporary files
// (".NAME.N.tmp", or a check copy ".zhibiao-check-N.ini" of earlier versions).
bool isOwnTemporaryName(std::string_view name);

}  // namespace rongfan::core
