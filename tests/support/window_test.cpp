/*
 * Implements the window-test fixture, which owns a temporary data folder, an optional reference
 * service and the program object. It hands tests raw pointers to the dialog recorder and fake
 * browser that the program owns. makeProgram and newDataFolder drop the old program before making
 * anything new.
 */
#include "support/window_test.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace rongfan::test {

// Binding to port 0 lets the system choose a free loopback port. Once the socket is closed nothing
// listens there, so a connection to it is refused.
int refusedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), size);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  return ntohs(address.sin_port);
}

WindowTest::WindowTest() : data(std::make_unique<QTemporaryDir>()) {}

void WindowTest::SetUp() { ASSERT_TRUE(data->isValid()); }

std::string WindowTest::dataDir() const { return data->path().toStdString() + "/"; }

QString WindowTest::dataPath(const QString& name) const { return data->filePath(name); }

void WindowTest::newDataFolder() {
  // The program goes first, while its folder still exists, and the raw pointers into it are
  // cleared with it.
  program.reset();
  browser = nullptr;
  dialogs = nullptr;
  data = std::make_unique<QTemporaryDir>();
  ASSERT_TRUE(data->isValid());
}

::testing::AssertionResult WindowTest::startService(service::ServiceOptions options) {
  // Port 0 makes the service take a free port, which serviceHost() reads back.
  options.port = 0;
  reference = std::make_unique<service::ReferenceService>(std::move(options));
  if (!reference->start()) return ::testing::AssertionFailure() << reference->errorText();
  return ::testing::AssertionSuccess();
}

std::string WindowTest::serviceHost() const {
  return "127.0.0.1:" + std::to_string(reference->port());
}

shell::Configuration WindowTest::configuration(const std::string& host) const {
  shell::Configuration config;
  config.DataDir = dataDir();
  config.ServiceHost = host;
  return config;
}

shell::Program& WindowTest::makeProgram(shell::Configuration config, FakeBrowser::Pace pace,
                                        shell::Services services) {
  program.reset();
  browser = nullptr;
  if (!services.dialogs) {
    auto recorder = std::make_unique<RecordingDialogs>();
    dialogs = recorder.get();
    services.dialogs = std::move(recorder);
  }
  if (!services.browsers) {
    // Each browser the program asks for is a FakeBrowser of the chosen pace, and browser points at
    // the newest one.
    services.browsers = [this, pace](QWidget* parent) -> platform::BrowserView* {
      browser = new FakeBrowser(pace, parent);
      return browser;
    };
  }
  program = std::make_unique<shell::Program>(std::move(config), std::move(services));
  return *program;
}

}  // namespace rongfan::test
