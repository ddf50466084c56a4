#pragma once

#include <string>
#include <string_view>

namespace rongfan::core {

// The program's version, as every window and the version check show it.
inline constexpr std::string_view ProgramVersion = "3.5";

// The git revision the programs were built from ("4821ea4db4a3", with
// "-dirty" when tracked files differed from it); empty when the build did not
// come from a git work tree. Defined by the build (rongfan_revision), so only
// the programs link it.
std::string_view buildRevision();

// What --version prints: "rongfan-cli 3.5", and " (git REVISION)" when the
// revision is known.
std::string versionLine(std::string_view program, std::string_view revision);

}  // namespace rongfan::core
