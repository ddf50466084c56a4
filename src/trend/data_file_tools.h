#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/data_file.h"

namespace rongfan::trend {

// Names of the embedded files as they are written into the data folder.
inline constexpr std::string_view IndicatorFileName = "zhibiao.ini";
inline constexpr std::string_view IndicatorBackupName = "zhibiao.ini.bak";
inline constexpr std::string_view ReadMeFileName = "1_说明_V3.2.txt";
inline constexpr std::string_view PrincipleFileName = "yuanli.txt";
inline constexpr std::string_view QuestionsFileName = "2_常见问题.txt";

enum class ReleaseMode {
  // The program's own release (a newest close that finds no month range, the
  // command line's first start): writes the built-in zhibiao.ini where there
  // is none, or over one that holds no readable month range.
  IfEmpty,
  // The user's "释放ini": restores the built-in copy whatever the file holds.
  Restore,
};

struct ReleaseResult {
  bool released = false;                 // zhibiao.ini is the built-in copy now
  std::optional<core::FileError> error;  // the first write or read that failed

  bool ok() const { return !error; }
};

// "释放ini": writes the built-in zhibiao.ini as `mode` says, and the read-me
// and the questions file only where they are missing, so a user's copies of
// those stay. A zhibiao.ini that is replaced is first kept as
// zhibiao.ini.bak (one backup, itself replaced in one step); one that cannot
// be read is never replaced. The other files are still tried after a
// failure; never throws.
ReleaseResult releaseIniFiles(const std::string& dataDir, ReleaseMode mode);

// The same for zhibiao.ini alone (the command line's first start).
ReleaseResult releaseIndicatorFile(const std::string& dataDir, ReleaseMode mode);

// "软件原理Principle": writes yuanli.txt afresh, even over the user's edits.
bool releasePrinciple(const std::string& dataDir);

// Writes one of the embedded texts only where it is missing, as "释放ini"
// does for the read-me and the questions file. True when the file is there.
bool releaseTextIfMissing(const std::string& dataDir, std::string_view fileName);

// Full paths of the files the viewer opens.
std::string indicatorPath(const std::string& dataDir);
std::string principlePath(const std::string& dataDir);
std::string dataFilePath(const std::string& dataDir, std::string_view fileName);

}  // namespace rongfan::trend
