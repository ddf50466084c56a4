#include "shell/program_windows_qt.h"

#include <QWidget>

#include "academy/main1_window.h"
#include "account/login_window.h"
#include "account/login_zhuce_window.h"
#include "platform/browser_view.h"
#include "quotes/main_hangqing.h"
#include "shell/program.h"
#include "shell/routing_qt.h"
#include "shell/tray_window.h"
#include "startup/setup_window.h"
#include "trend/main_zhishu_window.h"
#include "ui/signal_label.h"
#include "ui/wait.h"
#include "update/main_gengxin_window.h"
#include "webviews/guanyu.h"
#include "webviews/main_jilu1.h"

namespace rongfan::shell {

void registerProgramWindows(Program& program) {
  program.registerWindowClass<tray>("tray");
  program.registerWindowClass<trend::main_zhishu>("main_zhishu");
  program.registerWindowClass<update::main_gengxin>("main_gengxin");
  program.registerWindowClass<webviews::main_jilu1>("main_jilu1");
  program.registerWindowClass<webviews::guanyu>("guanyu");
  program.registerWindowClass<startup::setup>("setup");
  program.registerWindowClass<account::login>("login");
  program.registerWindowClass<account::login_zhuce>("login_zhuce");
  program.registerWindowClass<academy::main1>("main1");
  program.registerWindowClass<quotes::main_hangqing>("main_hangqing");
}

void startProgram(Program& program) {
  // Every run begins with the start-up check, which leads to the login window.
  if (QWidget* check = program.window("setup")) check->show();
}

void startAsGuest(Program& program) {
  program.LoginUser = "游客";
  setCurrentWindow(program, QStringLiteral("main_zhishu"));
  if (QWidget* main = program.window("main_zhishu")) main->show();
}

bool writeSnapshot(Program& program, const QString& windowName, const QString& file,
                   QString& error) {
  QWidget* w = program.window(windowName.toStdString());
  if (!w) {
    error = "no window named " + windowName;
    return false;
  }
  if (windowName == QStringLiteral("login_zhuce")) {
    // The program opens it only for a password change: the login window
    // writes the mode word first.
    if (auto* mode = w->findChild<ui::SignalLabel*>(QStringLiteral("Label10"))) {
      mode->setText(QString());
      mode->setText(QStringLiteral("xiugai"));
    }
  }
  w->show();
  // Let the window load, lay out and paint before it is grabbed; pages of
  // its browsers get a few seconds to arrive.
  for (int i = 0; i < 5; ++i) ui::pumpEvents();
  const auto browsers = w->findChildren<platform::BrowserView*>();
  ui::waitUntil(
      [&] {
        for (const platform::BrowserView* b : browsers) {
          const int state = b->readyState();
          if (state != platform::BrowserView::Complete &&
              state != platform::BrowserView::Uninitialized) {
            return false;
          }
        }
        return true;
      },
      w, 5000);
  for (int i = 0; i < 5; ++i) ui::pumpEvents();
  const bool saved = w->grab().save(file, "PNG");
  if (!saved) error = "cannot write " + file;
  return saved;
}

}  // namespace rongfan::shell
