// The windows together, as the program runs them: the main window's start-up
// sequence opens the update window, which downloads the service's export and
// makes the main window redraw from it.
#include "shell/program_windows_qt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <string_view>

#include "app/windows_qt.h"
#include "core/data_dir.h"
#include "core/embedded_files.h"
#include "core/indicator_file.h"
#include "core/ini_store.h"
#include "reference_service.h"
#include "shell/program.h"
#include "shell/routing.h"
#include "shell/routing_qt.h"
#include "support/fake_browser.h"
#include "support/recording_dialogs.h"
#include "trend/main_zhishu_window.h"
#include "ui/placeholder_edit.h"
#include "ui/signal_label.h"
#include "ui/vb_timer.h"
#include "update/main_gengxin_window.h"

namespace rongfan::shell {
namespace {

using test::FakeBrowser;
using test::RecordingDialogs;

// The shell asks for windows by name only: each name it uses must give the
// window of that name.
TEST(ProgramWindows, EachNameGivesTheWindowOfThatName) {
  QTemporaryDir tmp;
  Configuration config;
  config.DataDir = core::withTrailingSeparator(tmp.path().toStdString());
  config.ServiceHost = "127.0.0.1:1";
  Services services;
  services.dialogs = std::make_unique<RecordingDialogs>();
  services.browsers = [](QWidget* parent) -> platform::BrowserView* {
    return new FakeBrowser(FakeBrowser::Pace::Automatic, parent);
  };
  Program program(config, std::move(services));
  app::registerProgramWindows(program);

  std::vector<std::string_view> names(kRoutedWindows.begin(), kRoutedWindows.end());
  names.insert(names.end(), {"tray", "setup", "login_zhuce", "guanyu"});
  for (const std::string_view name : names) {
    const QWidget* w = program.window(std::string(name));
    ASSERT_NE(w, nullptr) << name;
    const std::string className = w->metaObject()->className();
    EXPECT_TRUE(className.ends_with("::" + std::string(name))) << name << " gave " << className;
  }
}

TEST(ProgramWindows, UpdateChainRedrawsTheChartsFromTheServicesNewestWeek) {
  QTemporaryDir tmp;
  const std::string dir = core::withTrailingSeparator(tmp.path().toStdString());
  const std::string builtIn(*core::embeddedFile("zhibiao.ini"));
  ASSERT_TRUE(core::writeFileAtomically(dir + "zhibiao.ini", builtIn));

  service::ServiceOptions options;
  options.port = 0;
  service::ReferenceService svc(options);
  ASSERT_TRUE(svc.start()) << svc.errorText();

  Configuration config;
  config.DataDir = dir;
  config.ServiceHost = "127.0.0.1:" + std::to_string(svc.port());
  Services services;
  auto dialogs = std::make_unique<RecordingDialogs>();
  RecordingDialogs* boxes = dialogs.get();
  services.dialogs = std::move(dialogs);
  services.browsers = [](QWidget* parent) -> platform::BrowserView* {
    return new FakeBrowser(FakeBrowser::Pace::Automatic, parent);
  };
  Program program(config, std::move(services));
  app::registerProgramWindows(program);

  startAsGuest(program);
  auto* main = program.windowAs<trend::main_zhishu>("main_zhishu");
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(main->isVisible());
  EXPECT_EQ(main->Text3->text(), "298");

  // The start-up sequence fetches the plan and opens the update window,
  // whose first tick checks the date and downloads the export.
  main->Timer3_Timer();
  auto* update = program.windowAs<update::main_gengxin>("main_gengxin");
  ASSERT_NE(update, nullptr);
  update->Timer1_Timer();

  const std::string exported = *core::readFile(dir + "zhibiao.ini");
  EXPECT_NE(exported, builtIn);
  core::LocalStore fresh;
  fresh.DataDir = dir;
  const auto weeks = core::ReadSerialRange(fresh, "zhou", "ZN");
  ASSERT_TRUE(weeks);
  EXPECT_EQ(main->Label8->text(), "更新完成");
  EXPECT_EQ(main->Text3->text().toStdString(), weeks->last);
  EXPECT_EQ(main->Timer_update->interval(), 20000);
  for (const auto& box : boxes->boxes)
    ADD_FAILURE() << "unexpected message: " << box.text.toStdString();
}

TEST(ProgramWindows, MinimisingHidesIntoTheTrayOnlyWhereThereIsOne) {
  QTemporaryDir tmp;
  const std::string dir = core::withTrailingSeparator(tmp.path().toStdString());
  ASSERT_TRUE(core::writeFileAtomically(dir + "zhibiao.ini", *core::embeddedFile("zhibiao.ini")));
  Configuration config;
  config.DataDir = dir;
  config.ServiceHost = "127.0.0.1:1";
  Services services;
  services.dialogs = std::make_unique<RecordingDialogs>();
  Program program(config, std::move(services));
  app::registerProgramWindows(program);
  auto* main = program.windowAs<trend::main_zhishu>("main_zhishu");
  main->show();
  program.window("tray");  // as the first login makes it

  for (bool tray : {false, true}) {
    setTrayAvailableForTests(tray);
    main->setWindowState(Qt::WindowNoState);
    main->show();
    main->setWindowState(Qt::WindowMinimized);
    // Without a tray the window stays reachable in the taskbar.
    EXPECT_EQ(main->isVisible(), !tray) << "tray " << tray;
  }
  setTrayAvailableForTests(true);
}

// Esc in a dialog-like window does what its own close or cancel does.
TEST(ProgramWindows, EscClosesOrCancelsTheDialogLikeWindows) {
  QTemporaryDir tmp;
  Configuration config;
  config.DataDir = core::withTrailingSeparator(tmp.path().toStdString());
  config.ServiceHost = "127.0.0.1:1";
  Services services;
  auto dialogs = std::make_unique<RecordingDialogs>();
  RecordingDialogs* boxes = dialogs.get();
  services.dialogs = std::move(dialogs);
  services.browsers = [](QWidget* parent) -> platform::BrowserView* {
    return new FakeBrowser(FakeBrowser::Pace::Manual, parent);
  };
  Program program(config, std::move(services));
  app::registerProgramWindows(program);

  struct Case {
    const char* window;
    const char* shownInstead;  // the window its cancel goes back to
  };
  const Case cases[] = {
      {"login_zhuce", "login"},   // "取消"
      {"main_gengxin", nullptr},  // "关闭"
      {"xinhao_huice", nullptr},  // "关闭"
      {"guanyu", nullptr},        // closes as a click does
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    const QPointer<QWidget> w = program.window(c.window);
    ASSERT_NE(w, nullptr);
    w->show();
    QApplication::setActiveWindow(w);
    QTest::keyClick(w->focusWidget() != nullptr ? w->focusWidget() : w.data(), Qt::Key_Escape);
    EXPECT_TRUE(w == nullptr || !w->isVisible());
    if (c.shownInstead != nullptr) {
      EXPECT_TRUE(program.existingWindow(c.shownInstead)->isVisible());
    }
  }
  EXPECT_TRUE(boxes->boxes.empty()) << boxes->texts().join('|').toStdString();
}

}  // namespace
}  // namespace rongfan::shell
