/*
 * Builds the --version line: program "rongfan-cli" with revision "abc" gives "rongfan-cli 3.5 (git
 * abc)".
 */
#include "core/version.h"

namespace rongfan::core {

std::string versionLine(std::string_view program, std::string_view revision) {
  std::string line = std::string(program) + " " + std::string(ProgramVersion);
  if (!revision.empty()) line += " (git " + std::string(revision) + ")";
  return line;
}

}  // namespace rongfan::core
