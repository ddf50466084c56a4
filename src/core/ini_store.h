#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/data_file.h"

namespace rongfan::core {

// INI files with the semantics the program's data files were written for:
// sections and keys matched without regard to (ASCII) letter case, the value
// is the rest of the line after the first "=" with blanks trimmed, at most 499
// bytes of it are returned (never half a GBK character), the first of
// duplicate sections or keys wins, lines that are neither a section nor hold
// "=" are ignored. Files are GBK on disk; text in and out is UTF-8.
//
// Parsed files are kept per path and parsed again only when the file's size,
// modification time or inode changed (checked at every read outside a Batch);
// the cache's own write-backs update it.
class IniCache {
 public:
  IniCache();
  ~IniCache();
  IniCache(const IniCache&) = delete;
  IniCache& operator=(const IniCache&) = delete;

  // Reads the value of `key` in `section` of the file at `path`. When the
  // value is empty or missing (file, section or key), writes `def` as the
  // key's value (creating file and section, replacing an empty value in place,
  // keeping every other byte of the file, GBK, CR LF) and returns `def`.
  // The write-back goes through the safe writer: under the file's lock, from
  // the file as it is then (a value another program wrote meanwhile is
  // returned instead of `def`). A file that is there but cannot be read (no
  // permission, not a regular file, over 64 MiB) is never written; neither is
  // a section or key that holds a line break. Failures still return `def`
  // and are told by lastError().
  std::string getValue(const std::string& path, std::string_view section, std::string_view key,
                       std::string_view def);

  // When set, every call reads and scans the file again, without an index, as
  // the original platform's profile functions did (for comparison only).
  void setAlwaysReload(bool on);

  // Why the last getValue could not read the file or write its default back;
  // no value when it could.
  const std::optional<FileError>& lastError() const;

  // How many times a file has been read and parsed (tests and benchmarks).
  std::size_t parseCount() const;

  // Reads that belong to one operation running to its end without yielding
  // (a redraw reads 262 records) check each file against the disk at their
  // first read only, not at every read. Batches nest; the cache's own
  // write-backs are seen at once either way.
  class Batch {
   public:
    explicit Batch(IniCache& cache);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    IniCache& cache_;
  };

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// INI text held in memory (GBK bytes), read the way IniCache reads a file;
// nothing is ever written. For checking a file before it is installed.
class IniText {
 public:
  explicit IniText(std::string bytes);
  ~IniText();
  IniText(const IniText&) = delete;
  IniText& operator=(const IniText&) = delete;

  bool hasSection(std::string_view section) const;
  // The value as getValue returns it (UTF-8), "" when missing or empty.
  std::string value(std::string_view section, std::string_view key) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The program's view of its data files: `DataDir` + `IniBaseName` + ".ini".
struct LocalStore {
  std::string DataDir;
  std::string IniBaseName = "zhibiao";
  IniCache cache;

  std::string IniFilePath() const { return DataDir + IniBaseName + ".ini"; }

  // Reads `key` of `section` in IniFilePath(); see IniCache::getValue.
  std::string GetIniValue(std::string_view section, std::string_view key,
                          std::string_view def = "") {
    return cache.getValue(IniFilePath(), section, key, def);
  }
};

}  // namespace rongfan::core
