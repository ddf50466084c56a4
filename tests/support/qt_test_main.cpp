// Window, platform and service tests share one QApplication on the offscreen
// platform (set by CTest; set here too for runs by hand).
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/web_browser.h"
#include "shell/routing_qt.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  }
  // No secret store unless a test run provides one (scripts/with_keyring.sh):
  // the tests must neither reach the keyring of the desktop they run in nor
  // start one.
  if (qEnvironmentVariableIsEmpty("RONGFAN_TEST_KEYRING")) qputenv("DBUS_SESSION_BUS_ADDRESS", "");
  // As the program prepares the browser engine.
  rongfan::platform::prepareWebEngineEnvironment();
  QApplication app(argc, argv);
  // The offscreen platform has no tray; the window tests play a desktop that
  // has one (a test that needs none says so).
  rongfan::shell::setTrayAvailableForTests(true);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
