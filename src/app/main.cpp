// rongfan: the windowed program. Its windows arrive with the next steps of
// the work; for now it says what it will do and where its data lives.
#include <iostream>

#include "core/data_dir.h"

int main() {
  const std::string dir = rongfan::core::resolveDataDir();
  std::cout << "榕帆大盘底部预测软件 V3.5\n"
               "The windowed program will show the monthly and weekly charts of the\n"
               "Shanghai Composite Index with their buy signals, keep zhibiao.ini in step\n"
               "with the service and log users in. Its data folder: "
            << dir
            << "\nUntil the windows are in place, use rongfan-cli (see docs/cli.md), e.g.\n"
               "  build/rongfan-cli chart --json\n";
  return 0;
}
