// The start-up window against the reference service, with a component factory
// that refuses chosen components a chosen number of times.
#include "startup/setup_window.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/data_dir.h"
#include "core/embedded_files.h"
#include "platform/component_factory.h"
#include "reference_service.h"
#include "shell/program.h"
#include "support/recording_dialogs.h"
#include "ui/twips.h"
#include "ui/wait.h"

// Readable texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace rongfan::startup {
namespace {

using test::RecordingDialogs;

const QString kContact = QStringLiteral("800012345");

// Makes the real components, except that it refuses "create:<class>" or
// "child:<class>" as often as `refusals` says (-1: always).
class RefusingFactory : public platform::ProductionComponentFactory {
 public:
  std::map<std::string, int> refusals;

  std::unique_ptr<QObject> create(const std::string& className) override {
    refuseIfAsked("create:" + className);
    return ProductionComponentFactory::create(className);
  }
  QObject* createChild(const std::string& className, QObject* parent,
                       const std::string& name) override {
    refuseIfAsked("child:" + className);
    return ProductionComponentFactory::createChild(className, parent, name);
  }

 private:
  void refuseIfAsked(const std::string& key) {
    const auto found = refusals.find(key);
    if (found == refusals.end() || found->second == 0) return;
    if (found->second > 0) --found->second;
    throw platform::ComponentError(platform::component_errors::kCannotCreate,
                                   "无法创建部件 " + key);
  }
};

// Stands for the login window, which comes with its own work.
class StubWindow : public QWidget {
 public:
  explicit StubWindow(shell::Program&) {}
};

class SetupWindowTest : public ::testing::Test {
 protected:
  SetupWindowTest() {
    // The user's data area (the 64-bit component folder) lies in the
    // temporary folder too.
    if (qEnvironmentVariableIsSet("XDG_DATA_HOME")) savedDataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(tmp.filePath("share")));
    dataDir = core::withTrailingSeparator(tmp.filePath("data").toStdString());

    service::ServiceOptions options;
    options.port = 0;
    options.versionAnswer = std::string(kLongAnswer);
    svc = std::make_unique<service::ReferenceService>(options);
    EXPECT_TRUE(svc->start()) << svc->errorText();
  }

  ~SetupWindowTest() override {
    program.reset();
    if (savedDataHome) {
      qputenv("XDG_DATA_HOME", *savedDataHome);
    } else {
      qunsetenv("XDG_DATA_HOME");
    }
  }

  // A program whose login window is a stub, or which has none.
  void makeProgram(bool withLogin = true) {
    shell::Configuration config;
    config.DataDir = dataDir;
    config.ServiceHost = "127.0.0.1:" + std::to_string(svc->port());
    config.ProbeUrl1 = svc->baseUrl() + "/blank.htm?1";
    config.ProbeUrl2 = svc->baseUrl() + "/blank.htm?2";
    config.SupportContact = kContact.toStdString();
    if (configure) configure(config);
    shell::Services services;
    auto recorder = std::make_unique<RecordingDialogs>();
    dialogs = recorder.get();
    services.dialogs = std::move(recorder);
    auto refusing = std::make_unique<RefusingFactory>();
    factory = refusing.get();
    services.components = std::move(refusing);
    program = std::make_unique<shell::Program>(config, std::move(services));
    program->registerWindowClass<setup>("setup");
    if (withLogin) program->registerWindowClass<StubWindow>("login");
  }

  // Shows the start-up window as the program does and lets it load.
  setup* start() {
    if (!program) makeProgram();
    setup* w = program->windowAs<setup>("setup");
    w->show();
    ui::pumpEvents();
    EXPECT_NE(w->Label1[0]->text(), QStringLiteral(".")) << "not loaded";
    return w;
  }

  QWidget* login() { return program->existingWindow("login"); }
  QString componentsIn64BitArea() const {
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + "/components/";
  }
  static std::optional<std::string> read(const QString& path) {
    return core::readFile(path.toStdString());
  }
  // Waits for the detached registration command to leave this list; a loaded
  // machine may take seconds to start it, and the wait ends as soon as it has.
  static bool registrationListBecomes(const QString& folder, const std::string& lines) {
    return ui::waitUntil([&] { return read(folder + "registered.txt").value_or("") == lines; },
                         nullptr, 30000);
  }

  static constexpr const char* kLongAnswer =
      "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十甲乙丙";

  QTemporaryDir tmp;
  std::optional<QByteArray> savedDataHome;
  std::string dataDir;
  std::unique_ptr<service::ReferenceService> svc;
  std::function<void(shell::Configuration&)> configure;
  std::unique_ptr<shell::Program> program;
  RecordingDialogs* dialogs = nullptr;
  RefusingFactory* factory = nullptr;
};

TEST_F(SetupWindowTest, MarkerFileIsDeletedAndTheLoginOpensWithoutAnyTest) {
  ASSERT_TRUE(core::writeFileAtomically(dataDir + "err.txt", ""));
  setup* w = start();

  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dataDir + "err.txt")));
  EXPECT_EQ(w->Label3->text(), QStringLiteral("无需检测，转到登录界面。。。\r\n"));
  EXPECT_FALSE(w->isVisible());
  ASSERT_NE(login(), nullptr);
  EXPECT_TRUE(login()->isVisible());
  EXPECT_FALSE(w->timer1->isTicking());
  EXPECT_EQ(w->Label2[3]->text(), QStringLiteral("."));  // no test ran
  EXPECT_TRUE(dialogs->boxes.empty());
}

TEST_F(SetupWindowTest, WithoutALoginWindowTheHandOverStartsAGuest) {
  ASSERT_TRUE(core::writeFileAtomically(dataDir + "err.txt", ""));
  makeProgram(/*withLogin=*/false);
  program->registerWindowClass<StubWindow>("main_zhishu");
  setup* w = start();

  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(program->LoginUser, "游客");
  ASSERT_NE(program->existingWindow("main_zhishu"), nullptr);
  EXPECT_TRUE(program->existingWindow("main_zhishu")->isVisible());
}

TEST_F(SetupWindowTest, MissingDataFolderIsCreatedAndNamedWithItsRealPath) {
  const QString folder = QString::fromStdString(dataDir);
  ASSERT_FALSE(QFileInfo::exists(folder));
  setup* w = start();
  EXPECT_TRUE(QFileInfo(folder).isDir());

  const QString line = w->Label1[0]->text();
  EXPECT_TRUE(line.startsWith("目录\"" + folder + "\"不存在，已经创建；")) << line.toStdString();
  const bool is64 = w->Label2[0]->text() == QStringLiteral("y");
  EXPECT_TRUE(line.endsWith(is64 ? "操作系统64位。" : "操作系统32位。")) << line.toStdString();
  EXPECT_EQ(is64, QSysInfo::currentCpuArchitecture().contains("64"));

  // No marker: the check waits its half second, the status line says so.
  EXPECT_EQ(w->Label3->text(), QStringLiteral("正在进行组件初始化检测"));
  EXPECT_TRUE(w->timer1->isTicking());
  EXPECT_EQ(w->timer1->interval(), 500);
  EXPECT_TRUE(w->isVisible());

  // The next run finds it.
  program.reset();
  makeProgram();
  EXPECT_TRUE(start()->Label1[0]->text().startsWith("目录\"" + folder + "\"存在；"));
}

// A data folder too long for one line: the first line wraps and shows it
// whole, and the log below gives way without going under it.
TEST_F(SetupWindowTest, LongDataFolderIsShownWhole) {
  dataDir = core::withTrailingSeparator(
      tmp.filePath("a-rather-long-folder-name-for-the-data/of-an-investor/who-keeps/"
                   "everything/in/its/own/place/rongfan")
          .toStdString());
  setup* w = start();
  QLabel* first = w->Label1[0];
  EXPECT_TRUE(first->text().contains(QString::fromStdString(dataDir)));
  EXPECT_GE(first->height(), first->heightForWidth(first->width()));
  EXPECT_GT(first->height(), ui::twips(255));  // more than the one line it had
  const QWidget* log = w->findChild<QWidget*>(QStringLiteral("logArea"));
  ASSERT_NE(log, nullptr);
  EXPECT_GT(log->geometry().top(), first->geometry().bottom());
  EXPECT_EQ(log->geometry().bottom(), ui::twipsRect(120, 450, 5820, 1290).bottom());
  EXPECT_GT(log->height(), 2 * w->fontMetrics().height());
}

TEST_F(SetupWindowTest, AllComponentsPresentCongratulatesAndOpensTheLogin) {
  // Test 2 fetches an answer longer than the 30 characters it keeps.
  configure = [&](shell::Configuration& c) {
    c.ProbeUrl2 = svc->baseUrl() + "/houtai/rongfan_ver.asp";
  };
  setup* w = start();
  w->timer1_Timer();

  EXPECT_EQ(w->Label2[1]->text(), QStringLiteral("y"));
  EXPECT_EQ(w->Label2[2]->text(), QStringLiteral("y"));
  EXPECT_EQ(w->Label2[3]->text(), QStringLiteral("y"));
  EXPECT_EQ(w->Label1[1]->text(), QStringLiteral("测试1成功："));  // the probe's empty page
  EXPECT_EQ(
      w->Label1[2]->text(),
      QStringLiteral("测试2成功：一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十"));
  EXPECT_EQ(w->Label1[3]->text(), QStringLiteral("组件可用，开始登录程序。。。\r\n"));
  EXPECT_EQ(dialogs->messages(),
            QStringList{"恭喜！初始化检测成功。\r\n开始登录榕帆公益软件......\r\n"
                        "有问题请随时与我联系QQ" +
                        kContact});
  EXPECT_EQ(w->Label3->text(), QStringLiteral("初始化检测完成"));
  EXPECT_FALSE(w->isVisible());
  ASSERT_NE(login(), nullptr);
  EXPECT_TRUE(login()->isVisible());
  EXPECT_FALSE(w->timer1->isTicking());
  EXPECT_EQ(w->failureCount(), 0);

  // The run-time controls are gone again, and nothing was registered.
  EXPECT_EQ(w->findChild<QObject*>("Inet_tmp"), nullptr);
  EXPECT_EQ(w->findChild<QObject*>("StatusBar"), nullptr);
  EXPECT_TRUE(w->Command3->isEnabled());
  EXPECT_TRUE(w->Command4->isEnabled());
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dataDir) + "MSINET.OCX"));
  EXPECT_FALSE(QFileInfo::exists(componentsIn64BitArea()));
}

TEST_F(SetupWindowTest, OneTransferTestFailingIsEnoughWhenTheOtherPasses) {
  const struct Case {
    const char* name;
    const char* refuse;       // factory key refused, or nullptr
    const char* probe1Path;   // path of ProbeUrl1
    const char* flags;        // Label2(1), Label2(2) after the check
    std::size_t failedLabel;  // Label1 index with the error text
    const char* errorText;    // its beginning
  } cases[] = {
      {"stand-alone object refused", "create:InetCtls.Inet", "/blank.htm?1", "ny", 1,
       "测试1-错误内容\r\n序号：429\r\n描述：无法创建部件 create:InetCtls.Inet"},
      {"run-time control refused", "child:InetCtls.Inet", "/blank.htm?1", "yn", 2,
       "测试2-错误内容\r\n序号：429\r\n详细：无法创建部件 child:InetCtls.Inet"},
      // The object exists, so the test passes although its request fails.
      {"request fails", nullptr, "/no-such-page", "yy", 1,
       "测试1-错误内容\r\n序号：404\r\n描述：HTTP 404"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    configure = [&](shell::Configuration& config) {
      config.ProbeUrl1 = svc->baseUrl() + c.probe1Path;
    };
    makeProgram();
    if (c.refuse) factory->refusals[c.refuse] = -1;
    setup* w = start();
    w->timer1_Timer();

    EXPECT_EQ(w->Label2[1]->text() + w->Label2[2]->text(), QString::fromLatin1(c.flags));
    EXPECT_TRUE(w->Label1[c.failedLabel]->text().startsWith(QString::fromUtf8(c.errorText)))
        << w->Label1[c.failedLabel]->text().toStdString();
    EXPECT_EQ(w->Label2[3]->text(), QStringLiteral("y"));
    EXPECT_EQ(dialogs->messages().size(), 1);
    EXPECT_TRUE(dialogs->messages().value(0).startsWith("恭喜！初始化检测成功。"));
    ASSERT_NE(login(), nullptr);
    EXPECT_TRUE(login()->isVisible());
    EXPECT_EQ(w->findChild<QObject*>("Inet_tmp"), nullptr);
  }
}

// A check that fails for good: the first failure registers and checks again
// in 2 s, the second one apologises and stops.
TEST_F(SetupWindowTest, FailingTwiceRegistersOnceThenApologises) {
  const struct Case {
    const char* name;
    std::vector<std::string> refused;
    bool is64;  // the system width the window found
    const char* firstLog;
    const char* missing;  // what the apology names
  } cases[] = {
      {"common controls missing",
       {"child:COMCTL.SBarCtrl.1"},
       true,
       "1) 您的电脑缺少MSINET.OCX和COMCTL32.OCX...\r\n",
       "MSINET.OCX和COMCTL32.OCX"},
      {"transfer control missing",
       {"create:InetCtls.Inet", "child:InetCtls.Inet"},
       false,
       "您的电脑缺少MSINET.OCX组件...\r\n",
       "MSINET.OCX组件"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    makeProgram();
    for (const std::string& key : c.refused) factory->refusals[key] = -1;
    setup* w = start();
    w->Label2[0]->setText(c.is64 ? "y" : "n");
    const QString folder = c.is64 ? componentsIn64BitArea() : QString::fromStdString(dataDir);
    const QString contact = "有任何问题请联系QQ:" + kContact;
    const QString batch = "（双击" + QString::fromStdString(dataDir) + "MSINET.bat文件即可）；\r\n";

    w->timer1_Timer();
    EXPECT_EQ(w->failureCount(), 1);
    EXPECT_EQ(w->Label1[3]->text(), QString::fromUtf8(c.firstLog) + "2) " + folder +
                                        "MSINET.OCX和COMCTL32.OCX拷贝成功！\r\n3) 开始注册" +
                                        folder + "MSINET.OCX...\r\n");
    EXPECT_EQ(
        dialogs->messages(),
        QStringList{"由于您第一次使用榕帆软件，正在为您注册“MSINET.OCX和COMCTL32.OCX”组件；\r\n"
                    "如果运行失败，请手工注册" +
                    batch + "注：此组件为微软自带组件，请放心使用！" + contact});
    for (const char* file : {"MSINET.OCX", "COMCTL32.OCX"}) {
      const auto resource = core::embeddedFile(std::string(file) + ".txt");
      ASSERT_TRUE(resource) << file << ".txt is not among the embedded files";
      EXPECT_EQ(read(folder + file), std::string(*resource)) << file;
    }
    EXPECT_TRUE(registrationListBecomes(folder, "MSINET.OCX\nCOMCTL32.OCX\n"));
    EXPECT_TRUE(w->timer1->isTicking());
    EXPECT_EQ(w->timer1->interval(), 2000);
    EXPECT_EQ(w->Label3->text(), QStringLiteral("初始化检测完成"));
    EXPECT_TRUE(w->isVisible());

    const QString logBefore = w->Label1[3]->text();
    w->timer1_Timer();
    EXPECT_EQ(w->failureCount(), 2);
    EXPECT_EQ(w->Label1[3]->text(),
              logBefore + "注册" + c.missing + "时遇到了问题！\r\n请尝试直接登录，或者组件修复！");
    EXPECT_EQ(dialogs->messages().value(1),
              "很抱歉，注册" + QString::fromUtf8(c.missing) +
                  "时遇到了问题，\r\n导致榕帆软件正常无法运行,请手工注册此组件；\r\n或登录http://" +
                  QString::fromStdString(program->config().ServiceHost) +
                  "查找原因，\r\n或者联系QQ:" + kContact);
    EXPECT_EQ(dialogs->messages().size(), 2);
    EXPECT_FALSE(w->timer1->isTicking());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(login(), nullptr);
  }
}

TEST_F(SetupWindowTest, RegistrationByHandAfterTheApologyAndUnregistering) {
  makeProgram();
  factory->refusals["child:COMCTL.SBarCtrl.1"] = -1;
  setup* w = start();
  w->Label2[0]->setText("n");  // the files go to the data folder
  w->timer1_Timer();
  w->timer1_Timer();
  ASSERT_EQ(dialogs->messages().size(), 2);

  // The files are in the data folder now: the reminder instead of the first
  // use, and nothing copied.
  const QString folder = QString::fromStdString(dataDir);
  const QString logBefore = w->Label1[3]->text();
  w->Command2_Click();
  EXPECT_EQ(w->Label1[3]->text(), logBefore + "2) " + folder +
                                      "MSINET.OCX和COMCTL32.OCX存在！\r\n3) 开始注册" + folder +
                                      "MSINET.OCX...\r\n");
  EXPECT_TRUE(dialogs->messages().value(2).startsWith(
      "提醒：组件“MSINET.OCX和COMCTL32.OCX”尚未成功注册，点击确定后开始注册；\r\n"
      "如果仍旧失败，请手工注册（双击" +
      folder + "MSINET.bat文件即可）；"));
  EXPECT_TRUE(w->timer1->isTicking());

  // The counter goes on counting: the next failure apologises at once.
  w->timer1_Timer();
  EXPECT_EQ(w->failureCount(), 3);
  EXPECT_EQ(dialogs->messages().size(), 4);
  EXPECT_TRUE(dialogs->messages().value(3).startsWith("很抱歉，注册MSINET.OCX和COMCTL32.OCX"));

  // "组件删除" takes both out of the list and leaves the files.
  ASSERT_TRUE(registrationListBecomes(folder, "MSINET.OCX\nCOMCTL32.OCX\n"));
  w->Command5_Click();
  EXPECT_TRUE(registrationListBecomes(folder, ""));
  EXPECT_TRUE(QFileInfo::exists(folder + "MSINET.OCX"));
  EXPECT_TRUE(QFileInfo::exists(folder + "COMCTL32.OCX"));
}

TEST_F(SetupWindowTest, RecheckAfterRegistrationPasses) {
  makeProgram();
  factory->refusals["child:COMCTL.SBarCtrl.1"] = 1;
  setup* w = start();
  w->timer1_Timer();
  EXPECT_EQ(w->failureCount(), 1);
  ASSERT_TRUE(w->timer1->isTicking());

  w->timer1_Timer();
  EXPECT_EQ(w->Label2[3]->text(), QStringLiteral("y"));
  EXPECT_EQ(dialogs->messages().size(), 2);
  EXPECT_TRUE(dialogs->messages().value(1).startsWith("恭喜！初始化检测成功。"));
  EXPECT_TRUE(w->Label1[3]->text().endsWith("MSINET.OCX...\r\n组件可用，开始登录程序。。。\r\n"));
  ASSERT_NE(login(), nullptr);
  EXPECT_TRUE(login()->isVisible());
  EXPECT_FALSE(w->isVisible());
}

TEST_F(SetupWindowTest, StatusLineDotsCycleFromOneToSeven) {
  setup* w = start();
  ASSERT_TRUE(w->Timer2->isTicking());
  EXPECT_EQ(w->Timer2->interval(), 300);
  QStringList seen;
  for (int i = 0; i < 9; ++i) {
    w->Timer2_Timer();
    seen << QString::number(w->Label3->text().count(QStringLiteral("。")));
  }
  EXPECT_EQ(seen, QStringList({"1", "2", "3", "4", "5", "6", "7", "1", "2"}));

  // Any other status stays as it is.
  w->Label3->setText(QStringLiteral("初始化检测完成"));
  w->Timer2_Timer();
  EXPECT_EQ(w->Label3->text(), QStringLiteral("初始化检测完成"));
}

}  // namespace
}  // namespace rongfan::startup
