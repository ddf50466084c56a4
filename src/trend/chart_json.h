#pragma once

#include <nlohmann/json.hpp>

#include "trend/chart_layout.h"

namespace rongfan::trend {

// The redraw result as the command-line tool prints it (docs/cli.md).
nlohmann::json chartLayoutToJson(const ChartLayout& layout);

const char* layoutStatusText(LayoutStatus status);

}  // namespace rongfan::trend
