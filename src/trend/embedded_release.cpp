/*
 * Copies one embedded resource into the data folder; dataDir is joined to fileName with no
 * separator added, so it must already end in one.
 */
#include "trend/embedded_release.h"

#include "core/data_dir.h"
#include "core/embedded_files.h"

namespace rongfan::trend {

bool releaseEmbeddedFile(const std::string& dataDir, std::string_view name,
                         std::string_view fileName) {
  const auto bytes = core::embeddedFile(name);
  if (!bytes) return false;
  return core::writeFileAtomically(dataDir + std::string(fileName), *bytes);
}

}  // namespace rongfan::trend
