// rongfan: the windowed program.
//   rongfan [--data-dir DIR] [--service-host HOST:PORT] ...
//   rongfan --snapshot FILE [--window NAME]   writes a PNG of one window
#include <QApplication>
#include <QTimer>
#include <cstdio>

#include "app/windows_qt.h"
#include "platform/web_browser.h"
#include "shell/program.h"
#include "shell/program_windows_qt.h"
#include "ui/program_icon.h"

namespace {

QString optionValue(const QStringList& args, const QString& name) {
  for (int i = 0; i < args.size(); ++i) {
    if (args[i] == name && i + 1 < args.size()) return args[i + 1];
    if (args[i].startsWith(name + "=")) return args[i].mid(name.size() + 1);
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  rongfan::platform::prepareWebEngineEnvironment();
  QApplication app(argc, argv);
  QApplication::setApplicationName("rongfan");
  // Windows hide instead of closing; the program ends through the tray's
  // "退出软件" (or the login window's close label).
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setWindowIcon(rongfan::ui::programIcon());

  const QStringList args = QApplication::arguments();
  rongfan::shell::Program program(rongfan::shell::loadConfiguration(args));
  rongfan::app::registerProgramWindows(program);

  const QString snapshot = optionValue(args, "--snapshot");
  if (!snapshot.isEmpty()) {
    QString window = optionValue(args, "--window");
    if (window.isEmpty()) window = "main_zhishu";
    program.LoginUser = "游客";
    QString error;
    if (!rongfan::shell::writeSnapshot(program, window, snapshot, error)) {
      std::fprintf(stderr, "rongfan: %s\n", qPrintable(error));
      return 2;
    }
    return 0;
  }

  rongfan::shell::startProgram(program);
  return QApplication::exec();
}
