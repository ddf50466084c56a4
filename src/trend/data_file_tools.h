#pragma once

#include <string>
#include <string_view>

namespace rongfan::trend {

// Names of the embedded files as they are written into the data folder.
inline constexpr std::string_view IndicatorFileName = "zhibiao.ini";
inline constexpr std::string_view ReadMeFileName = "1_说明_V3.2.txt";
inline constexpr std::string_view PrincipleFileName = "yuanli.txt";
inline constexpr std::string_view QuestionsFileName = "2_常见问题.txt";

// "释放ini": writes the built-in zhibiao.ini over whatever is there, and the
// read-me and the questions file only where they are missing, so a user's
// copies of those stay. False when any of these writes failed (the others are
// still tried); never throws.
bool releaseIniFiles(const std::string& dataDir);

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
