#pragma once

// The legend of the charts' signs, in the words of the principle text.
#include <string>
#include <vector>

namespace rongfan::trend {

struct LegendEntry {
  std::string symbol;  // as the charts draw it: "●", "牛↑", "黄点坚决买入"
  int colour = 0;      // 0x00BBGGRR, as the charts draw it
  std::string text;    // one short phrase
};

// Red dot, yellow dot, "牛↑", "黄点坚决买入", in this order.
const std::vector<LegendEntry>& chartLegend();

// The legend at length, one line per sign, for its tooltip.
std::string legendDetails();

}  // namespace rongfan::trend
