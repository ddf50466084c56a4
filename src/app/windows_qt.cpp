/*
 * Ties each window class of the windowed program to the name the program and the windows use to
 * ask for it. It also builds the launcher that shows text files in the program's own "wenben"
 * window. main makes that launcher before the Program exists, which is why it reads the program
 * through a pointer that main sets later.
 */
#include "app/windows_qt.h"

#include "academy/main1_window.h"
#include "account/login_window.h"
#include "account/login_zhuce_window.h"
#include "quotes/main_hangqing.h"
#include "shell/program.h"
#include "shell/tray_window.h"
#include "startup/setup_window.h"
#include "trend/main_zhishu_window.h"
#include "trend/text_window.h"
#include "trend/xinhao_huice_window.h"
#include "update/main_gengxin_window.h"
#include "webviews/guanyu.h"
#include "webviews/main_jilu1.h"

namespace rongfan::app {

// "wenben" must stay registered here, because programTextViewer looks the window up by that name.
void registerProgramWindows(shell::Program& program) {
  program.registerWindowClass<shell::tray>("tray");
  program.registerWindowClass<trend::main_zhishu>("main_zhishu");
  program.registerWindowClass<trend::xinhao_huice>("xinhao_huice");
  program.registerWindowClass<update::main_gengxin>("main_gengxin");
  program.registerWindowClass<webviews::main_jilu1>("main_jilu1");
  program.registerWindowClass<webviews::guanyu>("guanyu");
  program.registerWindowClass<startup::setup>("setup");
  program.registerWindowClass<account::login>("login");
  program.registerWindowClass<account::login_zhuce>("login_zhuce");
  program.registerWindowClass<academy::main1>("main1");
  program.registerWindowClass<quotes::main_hangqing>("main_hangqing");
  program.registerWindowClass<trend::TextWindow>("wenben");
}

std::unique_ptr<platform::Launcher> programTextViewer(shell::Program*& program) {
  auto viewer = std::make_unique<trend::TextWindowLauncher>();
  // The lambda captures the caller's pointer variable by reference and reads it at each call. It
  // gives nullptr until main assigns the pointer, and that variable must outlive the viewer.
  viewer->setWindow([&program]() -> trend::TextWindow* {
    return program ? program->windowAs<trend::TextWindow>("wenben") : nullptr;
  });
  return viewer;
}

}  // namespace rongfan::app
