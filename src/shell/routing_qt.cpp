/*
 * Lets other windows reach the tray's text boxes and state by looking the tray up through Program
 * on each call. Routing happens by writing Text_form or bumping a counter box, and the tray's
 * change handlers turn a jihuo or new_v_down change into a command. A value stored in
 * trayAvailableForTests replaces the desktop's answer in systemTrayAvailable.
 */
#include "shell/routing_qt.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QSystemTrayIcon>
#include <QWidget>
#include <optional>

#include "shell/program.h"
#include "shell/tray_window.h"

namespace rongfan::shell {

namespace {

QLineEdit* trayBox(Program& program, const char* name) {
  QWidget* tray = program.window("tray");
  return tray != nullptr ? tray->findChild<QLineEdit*>(QString::fromLatin1(name)) : nullptr;
}

std::optional<bool> trayAvailableForTests;

}  // namespace

void setCurrentWindow(Program& program, const QString& name) {
  if (QLineEdit* box = trayBox(program, "Text_form")) box->setText(name);
}

QString currentWindow(Program& program) {
  QLineEdit* box = trayBox(program, "Text_form");
  return box != nullptr ? box->text() : QString();
}

void incrementCounter(Program& program, const char* box) {
  QLineEdit* counter = trayBox(program, box);
  if (counter == nullptr) return;
  bool ok = false;
  // Trimmed text " 7 " counts as 7 and becomes "8", while "abc" or empty text counts as 0 and
  // becomes "1".
  const qlonglong value = counter->text().trimmed().toLongLong(&ok);
  counter->setText(QString::number((ok ? value : 0) + 1));
}

void bringForward(QWidget* window) {
  if (window == nullptr) return;
  window->show();
  window->setWindowState(window->windowState() &
                         ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
  window->raise();
  window->activateWindow();
}

void bringCurrentWindowForward(Program& program) {
  // Once the tray exists, bumping jihuo makes it route "dis" on the current window.
  if (program.existingWindow("tray") != nullptr) {
    incrementCounter(program, "jihuo");
    return;
  }
  // Before that, login is checked before setup, and only a visible one comes forward.
  for (const char* name : {"login", "setup"}) {
    QWidget* window = program.existingWindow(name);
    if (window != nullptr && window->isVisible()) {
      bringForward(window);
      return;
    }
  }
}

bool canHideIntoTray(Program& program) {
  const auto* carrier = qobject_cast<const tray*>(program.existingWindow("tray"));
  return carrier != nullptr && carrier->iconShown();
}

void hideIntoTray(QWidget* window) {
  window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
  window->hide();
}

void exitProgram(Program& program) {
  if (auto* carrier = qobject_cast<tray*>(program.existingWindow("tray"))) {
    carrier->ExitProgram();
    return;
  }
  QCoreApplication::exit(0);
}

bool systemTrayAvailable() {
  // Once setTrayAvailableForTests has run, its value overrides the desktop's answer for the rest
  // of the run.
  if (trayAvailableForTests) return *trayAvailableForTests;
  return QSystemTrayIcon::isSystemTrayAvailable();
}

void setTrayAvailableForTests(bool available) { trayAvailableForTests = available; }

}  // namespace rongfan::shell
