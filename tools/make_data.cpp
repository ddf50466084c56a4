// Builds zhibiao.ini from daily index bars; the same as `rongfan-cli make-data`.
#include <iostream>
#include <string>
#include <vector>

#include "core/history.h"
#include "core/system_text.h"

int main(int argc, char** argv) {
  rongfan::core::useUtf8StandardStreams();
  return rongfan::core::runMakeData(rongfan::core::commandLineArguments(argc, argv), std::cerr);
}
