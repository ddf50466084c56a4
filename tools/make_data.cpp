// Builds zhibiao.ini from daily index bars; the same as `rongfan-cli make-data`.
#include <iostream>
#include <string>
#include <vector>

#include "core/history.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return rongfan::core::runMakeData(args, std::cerr);
}
