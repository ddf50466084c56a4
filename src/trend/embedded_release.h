#pragma once

#include <string>
#include <string_view>

namespace rongfan::trend {

// Writes the embedded file `name` as the whole content of `fileName` in the
// data folder (replacing it atomically). False when there is no such embedded
// file or the folder cannot be written.
bool releaseEmbeddedFile(const std::string& dataDir, std::string_view name,
                         std::string_view fileName);

}  // namespace rongfan::trend
