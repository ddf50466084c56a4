#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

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
  // keeping every other byte of the file, GBK, CR LF) and returns `def`. A
  // write that fails (folder not writable) still returns `def`.
  std::string getValue(const std::string& path, std::string_view section, std::string_view key,
                       std::string_view def);

  // Reads like getValue but never writes: no value when the key is missing
  // or empty. For reports that look at a whole file, where a damaged file
  // must not gain an empty key for each record it lacks.
  std::optional<std::string> peekValue(const std::string& path, std::string_view section,
                                       std::string_view key);

  // When set, every call reads and scans the file again, without an index, as
  // the original platform's profile functions did (for comparison only).
  void setAlwaysReload(bool on);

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
