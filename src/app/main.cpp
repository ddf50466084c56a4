// rongfan: the windowed program.
//   rongfan [--data-dir DIR] [--service-host HOST:PORT] ...
//   rongfan --snapshot FILE [--window NAME]   writes a PNG of one window
//   rongfan --forget-login                     forgets the remembered login
//   rongfan --version | --help
#include <QApplication>
#include <QDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/forget_login_qt.h"
#include "app/windows_qt.h"
#include "core/version.h"
#include "platform/single_instance.h"
#include "platform/translations.h"
#include "platform/web_browser.h"
#include "shell/program.h"
#include "shell/program_windows_qt.h"
#include "shell/routing_qt.h"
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
      "       rongfan --forget-login   forgets the remembered login (settings file, secret store)\n"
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

// A copy of the program per data folder, whatever way it was named.
QString instanceKey(const std::string& dataDir) {
  return QDir::cleanPath(QDir(QString::fromStdString(dataDir)).absolutePath());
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
  QGuiApplication::setDesktopFileName(rongfan::ui::applicationId());
  // Windows hide instead of closing; the program ends through the tray's
  // "退出软件" (or the login window's close label).
  QApplication::setQuitOnLastWindowClosed(false);
  // Qt's own texts (the boxes' "确定", "是", "否") in Chinese, where Qt's
  // catalogues are installed.
  rongfan::platform::installQtTranslations(&app);

  const QStringList args = QApplication::arguments();
  rongfan::shell::Configuration config = rongfan::shell::loadConfiguration(args);
  const QString snapshot = optionValue(args, "--snapshot");

  // Works beside a running copy: the settings file and the secret store are
  // read afresh by each use.
  if (args.contains(QStringLiteral("--forget-login"))) {
    rongfan::shell::Program program(std::move(config));
    return rongfan::app::forgetRememberedLogin(program);
  }

  // A second start hands over to the running copy, which brings its current
  // window forward; a snapshot only draws and may run beside it.
  std::unique_ptr<rongfan::platform::SingleInstance> instance;
  if (snapshot.isEmpty()) {
    instance = std::make_unique<rongfan::platform::SingleInstance>(instanceKey(config.DataDir));
    QString error;
    switch (instance->claim(error)) {
      case rongfan::platform::SingleInstance::Claim::First:
        break;
      case rongfan::platform::SingleInstance::Claim::HandedOver:
        return 0;
      case rongfan::platform::SingleInstance::Claim::NotAnswering:
        std::fprintf(stderr, "rongfan: already running: %s\n", qPrintable(error));
        return 1;
      case rongfan::platform::SingleInstance::Claim::Unguarded:
        std::fprintf(stderr, "rongfan: %s; starting without looking for a running copy\n",
                     qPrintable(error));
        break;
    }
  }

  QApplication::setWindowIcon(rongfan::ui::programIcon());
  rongfan::shell::Program* made = nullptr;
  rongfan::shell::Services services;
  services.launcher = rongfan::app::programTextViewer(made);
  rongfan::shell::Program program(std::move(config), std::move(services));
  made = &program;
  rongfan::app::registerProgramWindows(program);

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

  QObject::connect(instance.get(), &rongfan::platform::SingleInstance::activationRequested,
                   [&program] { rongfan::shell::bringCurrentWindowForward(program); });
  rongfan::shell::startProgram(program);
  return QApplication::exec();
}
