// rongfan: the windowed program.
//   rongfan [--data-dir DIR] [--service-host HOST:PORT] ...
//   rongfan --snapshot FILE [--window NAME]   writes a PNG of one window
//   rongfan --version | --help
#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/version.h"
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

std::string usage() {
  const auto line = [](std::string option, const std::string& source) {
    option.resize(std::max<std::size_t>(option.size() + 1, 36), ' ');
    return "  " + option + source + "\n";
  };
  std::string text =
      "usage: rongfan [OPTION...]\n"
      "       rongfan --snapshot FILE [--window NAME]   draws one window into a PNG\n"
      "       rongfan --version | --help\n"
      "Each option also takes the form --name=VALUE. Beside it: the environment\n"
      "variable that sets it too, and its name in rongfan.conf (none for --data-dir).\n" +
      line("--data-dir DIR", "RONGFAN_DATA_DIR");
  for (const rongfan::shell::ConfigurationKey& key : rongfan::shell::configurationKeys()) {
    text += line("--" + std::string(key.option) + " VALUE",
                 std::string(key.environment) + ", " + std::string(key.name));
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  // Answered before anything needs a display.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("%s\n",
                  rongfan::core::versionLine("rongfan", rongfan::core::buildRevision()).c_str());
      return 0;
    }
    if (std::strcmp(argv[i], "--help") == 0) {
      std::printf("%s", usage().c_str());
      return 0;
    }
  }

  rongfan::platform::prepareWebEngineEnvironment();
  QApplication app(argc, argv);
  QApplication::setApplicationName("rongfan");
  // Windows hide instead of closing; the program ends through the tray's
  // "退出软件" (or the login window's close label).
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setWindowIcon(rongfan::ui::programIcon());

  const QStringList args = QApplication::arguments();
  rongfan::shell::Program program(rongfan::shell::loadConfiguration(args));
  rongfan::shell::registerProgramWindows(program);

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
