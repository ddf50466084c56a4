/*
 * Supplies the charts' legend: a short list built once on the first call and returned by
 * reference, and a long tooltip text rebuilt on each call.
 */
#include "trend/legend.h"

#include "trend/signal_rules.h"

namespace rongfan::trend {

const std::vector<LegendEntry>& chartLegend() {
  // A function-local static, so every call shares this one list.
  static const std::vector<LegendEntry> entries{
      {"●", Red, "红点：进入底部区域，开始关注"},
      {"●", Yellow, "黄点：底部特征更明显"},
      {"牛↑", Yellow, "一段月线黄点的第一个"},
      {"黄点坚决买入", Yellow, "月线和周线共振，最强买入提示"},
  };
  return entries;
}

std::string legendDetails() {
  return "红点：月线指标高于70，或周线指标达到85，并且元气已经恢复满：大盘进入底部区域，开始关注。"
         "\n"
         "黄点：月线指标高于85时，月线指标点为黄色；周线红点出现在月线信号月时，周线收盘点为黄色。"
         "\n"
         "牛↑：一段月线黄点的第一个，它的月线收盘点也变成黄色。\n"
         "黄点坚决买入：一段周线黄点的第一个，闪烁显示，是本软件最强的买入提示。\n"
         "蓝点：没有信号。详见“软件原理Principle”（F1）。";
}

}  // namespace rongfan::trend
