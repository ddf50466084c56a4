#include "trend/version_answer.h"

#include "core/dates.h"

namespace rongfan::trend {
namespace {

// Characters, not bytes: a UTF-8 continuation byte starts no character.
std::size_t characterCount(std::string_view utf8) {
  std::size_t n = 0;
  for (const char c : utf8) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  }
  return n;
}

}  // namespace

VersionAnswer classifyVersionAnswer(std::string_view answerUtf8) {
  const std::size_t firstV = answerUtf8.find('V');
  if (firstV == std::string_view::npos || characterCount(answerUtf8) >= 50) return {};

  // Pieces after the second "V" are ignored.
  std::string_view second = answerUtf8.substr(firstV + 1);
  second = second.substr(0, second.find('V'));

  // parseDate allows blanks around the date, as the data files do.
  const auto date = core::parseDate(answerUtf8.substr(0, firstV));
  if (date && *date == RunningVersionDate) return {VersionAnswer::Kind::Current, {}};
  return {VersionAnswer::Kind::NewVersion, std::string(second)};
}

std::string newVersionMessage(const std::string& newVersion) {
  return "网上最新版本为V" + newVersion + "，目前这个版本V" + std::string(RunningVersion) +
         "\n由于是绿色软件，请下载后手动启用新版本软件";
}

}  // namespace rongfan::trend
