#pragma once

// The ground the window tests stand on: a temporary data folder, the
// reference service on a free port of 127.0.0.1 (when a test starts it), and a
// program object over both whose message boxes are recorded and whose
// browsers are scripted.
#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "reference_service.h"
#include "shell/program.h"
#include "support/fake_browser.h"
#include "support/recording_dialogs.h"

namespace rongfan::test {

// A port of 127.0.0.1 where nothing listens: connections are refused.
int refusedPort();

class WindowTest : public ::testing::Test {
 protected:
  WindowTest();
  void SetUp() override;

  // The data folder, with its trailing separator, and a file in it.
  std::string dataDir() const;
  QString dataPath(const QString& name) const;
  // An empty data folder in place of the old one, after the program over
  // the old one is gone.
  void newDataFolder();

  // Starts the reference service on a free port (options.port is not used);
  // fails with the service's reason when it cannot start.
  ::testing::AssertionResult startService(service::ServiceOptions options = {});
  // "127.0.0.1:PORT" of the started service.
  std::string serviceHost() const;

  // A configuration on the data folder and this service host.
  shell::Configuration configuration(const std::string& host) const;

  // The program object, made anew (an earlier one and its windows go first).
  // Message boxes go to `dialogs`; each browser is a FakeBrowser of `pace`,
  // the last one made in `browser`. Services the test sets itself are kept.
  shell::Program& makeProgram(shell::Configuration config,
                              FakeBrowser::Pace pace = FakeBrowser::Pace::Automatic,
                              shell::Services services = {});

  // In this order, so that the windows go before the service they may talk
  // to, and both before their folder.
  std::unique_ptr<QTemporaryDir> data;
  std::unique_ptr<service::ReferenceService> reference;
  std::unique_ptr<shell::Program> program;
  RecordingDialogs* dialogs = nullptr;
  FakeBrowser* browser = nullptr;
};

}  // namespace rongfan::test
