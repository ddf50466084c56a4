#pragma once

#include <QApplication>
#include <memory>
#include <string>

#include "app/windows_qt.h"
#include "shell/program.h"
#include "trend/main_zhishu_window.h"

namespace rongfan::bench {

// A program on the data folder `dataDir` that fetches nothing, with its main
// window shown as a guest sees it.
struct GuestMainWindow {
  explicit GuestMainWindow(const std::string& dataDir) {
    shell::Configuration config;
    config.DataDir = dataDir;
    config.ServiceHost = "127.0.0.1:1";  // nothing is fetched here
    program = std::make_unique<shell::Program>(config);
    app::registerProgramWindows(*program);
    program->LoginUser = "游客";
    window = program->windowAs<trend::main_zhishu>("main_zhishu");
    window->show();
    QApplication::processEvents();
  }

  std::unique_ptr<shell::Program> program;
  trend::main_zhishu* window = nullptr;
};

}  // namespace rongfan::bench
