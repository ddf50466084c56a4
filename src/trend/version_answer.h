#pragma once

#include <string>
#include <string_view>

#include "core/dates.h"
#include "core/version.h"

namespace rongfan::trend {

// The running version and its date; the service names the current version by
// that date.
inline constexpr std::string_view RunningVersion = core::ProgramVersion;
inline constexpr core::Date RunningVersionDate{2013, 5, 21};

// What the service's version answer ("2013-5-21V3.5": date, "V", number) says.
struct VersionAnswer {
  enum class Kind { Current, NewVersion, Failed };
  Kind kind = Kind::Failed;
  std::string newVersion;  // NewVersion only: the text between the first and second "V"
};

// Only answers holding a capital "V" and shorter than 50 characters count;
// anything else (an empty answer after a failed fetch too) is Failed. The
// piece before the first "V" must be exactly the running version's date to be
// Current: a later, an earlier or an unreadable date announces a new version.
VersionAnswer classifyVersionAnswer(std::string_view answerUtf8);

// The announcement of a new version (one OK button).
std::string newVersionMessage(const std::string& newVersion);

}  // namespace rongfan::trend
