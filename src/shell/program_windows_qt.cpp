#include "shell/program_windows_qt.h"

#include <QWidget>

#include "platform/browser_view.h"
#include "shell/program.h"
#include "shell/routing_qt.h"
#include "ui/signal_label.h"
#include "ui/wait.h"

namespace rongfan::shell {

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
