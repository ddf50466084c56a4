#pragma once

#include <optional>
#include <string_view>

namespace rongfan::core {

// Files compiled into the program from resources/ (the built-in zhibiao.ini
// and the texts the program releases into the data folder), by file name.
std::optional<std::string_view> embeddedFile(std::string_view name);

}  // namespace rongfan::core
