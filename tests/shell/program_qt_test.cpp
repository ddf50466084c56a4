/*
 * Tests configuration loading and the Program window registry. ConfigurationTest points
 * XDG_CONFIG_HOME at a fresh temporary directory and unsets three program variables through
 * ScopedEnv members, so each check sees only the conf file and environment it sets itself.
 * ProgramTest builds a Program with a recording dialogs service and registers one window by
 * factory and one by class. It checks that windows are made on first use, kept, made again after a
 * deleting close, and deleted with their Program.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include "shell/program.h"
#include "support/recording_dialogs.h"
#include "ui/wait.h"

namespace rongfan::shell {
namespace {

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
 public:
  // The old value is copied into a std::string at once, because setenv may overwrite the memory
  // getenv returned. A null getenv leaves old_ empty, so the destructor unsets the variable rather
  // than setting it to an empty string.
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    set(value);
  }
  ~ScopedEnv() { set(old_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  // An engaged but empty string sets the variable to empty, while nullopt removes it;
  // FileSyntaxEmptyValuesAndDerivedDefaults relies on that difference.
  void set(const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name_, value->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  const char* name_;
  std::optional<std::string> old_;
};

// A temporary config home, so rongfan.conf is ours.
class ConfigurationTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(home.isValid()); }

  // mkpath succeeds when the folder already exists, and WriteOnly truncates, so each call replaces
  // the previous contents. The file closes at the end of scope, before loadConfiguration reads it.
  void writeConf(const QByteArray& text) {
    ASSERT_TRUE(QDir(home.path()).mkpath("rongfan"));
    QFile file(home.filePath("rongfan/rongfan.conf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  }

  // Declared before configHome, which reads home.path() in its initializer; members are built in
  // declaration order, so moving this below would hand an unbuilt directory to the environment.
  QTemporaryDir home;
  ScopedEnv configHome{"XDG_CONFIG_HOME", home.path().toStdString()};
  ScopedEnv serviceHost{"RONGFAN_SERVICE_HOST", std::nullopt};
  ScopedEnv quotePage{"RONGFAN_QUOTE_PAGE1_URL", std::nullopt};
  ScopedEnv dataDir{"RONGFAN_DATA_DIR", std::nullopt};
};

// Seven of the eight combinations; for example option off, environment on and file on must give
// the environment's env:2.
TEST_F(ConfigurationTest, OptionBeatsEnvironmentBeatsFileBeatsDefault) {
  const struct {
    bool option, env, file;
    const char* expected;
  } cases[] = {
      {true, true, true, "option:1"},          {true, false, true, "option:1"},
      {true, true, false, "option:1"},         {false, true, true, "env:2"},
      {false, true, false, "env:2"},           {false, false, true, "file:3"},
      {false, false, false, "127.0.0.1:8070"},
  };
  for (const auto& c : cases) {
    writeConf(c.file ? "ServiceHost = file:3\n" : "");
    // Shadows the fixture's scope for one row and is unset again when the iteration ends, so rows
    // do not leak into each other.
    ScopedEnv env("RONGFAN_SERVICE_HOST",
                  c.env ? std::optional<std::string>("env:2") : std::nullopt);
    QStringList args{"rongfan"};
    if (c.option)
      args << "--service-host"
           << "option:1";
    EXPECT_EQ(loadConfiguration(args).ServiceHost, c.expected) << c.option << c.env << c.file;
  }
}

TEST_F(ConfigurationTest, FileSyntaxEmptyValuesAndDerivedDefaults) {
  // Lower-case key, surrounding spaces, a CRLF ending, both comment marks, a section header and an
  // unknown key; the expectations below show that all of them are accepted.
  writeConf(
      "# comment\n"
      "; comment = too\n"
      "[any section]\n"
      "servicehost=  svc.example:81  \r\n"
      "SupportContact =\n"
      "Unknown = x\n"
      "BuiltinAccountCode = zz\n");
  ScopedEnv emptyEnv("RONGFAN_SUPPORT_EMAIL", "");
  const Configuration config =
      loadConfiguration({"rongfan", "--log", "--quote-page1-url=http://q.example/1", "--probe-url2",
                         "--data-dir", "/tmp/rongfan-data"});

  EXPECT_EQ(config.ServiceHost, "svc.example:81");
  EXPECT_EQ(config.BuiltinAccountCode, "zz");
  // Empty in the file or the environment: the default.
  EXPECT_EQ(config.SupportContact, "12345678");
  EXPECT_EQ(config.SupportEmail, "support@rongfan.example");
  // Addresses not given follow the service host; a given one stands.
  EXPECT_EQ(config.RegistrationHost, "svc.example:81");
  EXPECT_EQ(config.QuotePage2Url, "http://svc.example:81/quotes/2.htm");
  EXPECT_EQ(config.QuotePage1Url, "http://q.example/1");
  // An option without a value does not swallow the next option.
  EXPECT_EQ(config.ProbeUrl2, "http://svc.example:81/blank.htm?2");
  EXPECT_EQ(config.DataDir, "/tmp/rongfan-data/");
}

TEST_F(ConfigurationTest, DataDirFromEnvironmentOtherwiseTheUserDataFolder) {
  {
    ScopedEnv env("RONGFAN_DATA_DIR", "/srv/rf");
    EXPECT_EQ(loadConfiguration({"rongfan"}).DataDir, "/srv/rf/");
  }
  // The variable is back to unset here, so only the ending is checked; the rest depends on the
  // user's folders.
  const std::string dir = loadConfiguration({"rongfan"}).DataDir;
  EXPECT_TRUE(dir.ends_with("/rongfan/")) << dir;
}

class Window : public QWidget {
 public:
  explicit Window(Program& program) : program_(program) {}
  Program& program_;
};

class ProgramTest : public ::testing::Test {
 protected:
  ProgramTest() : program(makeConfig(), makeServices()) {
    // The counter tells a kept window from a rebuilt one; WA_DeleteOnClose makes close delete this
    // window, unlike the class-registered one.
    program.registerWindow("main1", [this](Program& p) -> QWidget* {
      ++created;
      auto* window = new Window(p);
      window->setAttribute(Qt::WA_DeleteOnClose);
      return window;
    });
    program.registerWindowClass<Window>("main_zhishu");
  }

  static Configuration makeConfig() {
    Configuration config;
    config.DataDir = "/tmp/rongfan-test/";
    return config;
  }
  Services makeServices() {
    Services services;
    auto recorder = std::make_unique<test::RecordingDialogs>();
    dialogs = recorder.get();
    services.dialogs = std::move(recorder);
    return services;
  }

  // Declared before program: program's initializer calls makeServices, which sets this pointer, so
  // a later declaration would reset it to nullptr afterwards.
  test::RecordingDialogs* dialogs = nullptr;
  int created = 0;
  Program program;
};

TEST_F(ProgramTest, WindowIsCreatedOnFirstUseAndKept) {
  EXPECT_EQ(program.existingWindow("main1"), nullptr);
  QWidget* first = program.window("main1");
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(first->isVisible());
  EXPECT_EQ(program.window("main1"), first);
  EXPECT_EQ(program.existingWindow("main1"), first);
  EXPECT_EQ(created, 1);
  EXPECT_EQ(&static_cast<Window*>(first)->program_, &program);

  EXPECT_EQ(program.window("guanyu"), nullptr);
  EXPECT_FALSE(program.isRegistered("guanyu"));
}

TEST_F(ProgramTest, DestroyingCloseMakesANewWindowHidingCloseKeepsIt) {
  QPointer<QWidget> academy = program.window("main1");
  academy->show();
  academy->close();
  // The deleting close only posts a deferred delete; sending DeferredDelete events now completes
  // it before the checks.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(academy.isNull());
  EXPECT_EQ(program.existingWindow("main1"), nullptr);
  QWidget* again = program.window("main1");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(created, 2);

  QPointer<QWidget> main = program.window("main_zhishu");
  main->show();
  main->close();
  ui::pumpEvents();
  // main_zhishu, registered by class, survives close and is only hidden, so the same pointer comes
  // back.
  ASSERT_FALSE(main.isNull());
  EXPECT_FALSE(main->isVisible());
  EXPECT_EQ(program.window("main_zhishu"), main.data());
}

TEST_F(ProgramTest, ValuesServicesAndLifetimeOfTheWindows) {
  EXPECT_EQ(program.DataDir(), "/tmp/rongfan-test/");
  // The ini path is the data dir plus a base name, zhibiao by default, which setIniBaseName
  // replaces.
  EXPECT_EQ(program.store().IniFilePath(), "/tmp/rongfan-test/zhibiao.ini");
  program.setIniBaseName("wenda");
  EXPECT_EQ(program.store().IniFilePath(), "/tmp/rongfan-test/wenda.ini");
  EXPECT_TRUE(program.LoginUser.empty() && program.LoginLevel.empty());

  program.dialogs().message("请输入密码");
  EXPECT_EQ(dialogs->messages(), QStringList{"请输入密码"});
  EXPECT_EQ(dialogs->boxes.at(0).title, "榕帆大盘底部预测软件");

  // A window asking for itself while it is made is a fault, not a loop.
  program.registerWindow("login", [](Program& p) -> QWidget* { return p.window("login"); });
  // The factory asks for its own name; the expected logic_error shows that re-entry is caught
  // rather than recursing forever.
  EXPECT_THROW(program.window("login"), std::logic_error);

  QPointer<QWidget> tray;
  {
    // Built with empty Services, so there is no recorder; the tray window is destroyed with this
    // Program at the end of the block.
    Program other(makeConfig(), {});
    other.registerWindowClass<Window>("tray");
    tray = other.window("tray");
  }
  EXPECT_TRUE(tray.isNull());  // deleted with its program
}

}  // namespace
}  // namespace rongfan::shell
