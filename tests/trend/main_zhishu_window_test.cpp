#include "trend/main_zhishu_window.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <QApplication>
#include <QCursor>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>

#include "core/data_dir.h"
#include "core/embedded_files.h"
#include "reference_service.h"
#include "shell/program.h"
#include "shell/tray_window.h"
#include "support/fake_browser.h"
#include "support/recording_dialogs.h"
#include "support/recording_launcher.h"
#include "support/tray_availability.h"
#include "trend/chart_widget.h"
#include "trend/embedded_release.h"
#include "trend/navigation.h"
#include "trend/version_answer.h"
#include "ui/placeholder_edit.h"
#include "ui/signal_label.h"
#include "ui/status_bar.h"
#include "ui/vb_timer.h"
#include "ui/wait.h"
#include "webviews/guanyu.h"
#include "webviews/main_jilu1.h"

namespace rongfan::trend {
namespace {

using test::FakeBrowser;
using namespace std::chrono_literals;

using test::RecordingLauncher;

// Answers the version query with a fixed text, or with 404 when there is none.
class CannedVersionServer {
 public:
  // The route is registered only when an answer is given. The port is bound before the thread
  // starts, so host() is right as soon as the constructor returns; the loop then waits up to 5 s
  // for the listener, so the first query is not refused.
  explicit CannedVersionServer(std::optional<std::string> answer) {
    if (answer) {
      server_.Get("/houtai/rongfan_ver.asp",
                  [text = *answer](const httplib::Request&, httplib::Response& res) {
                    res.set_content(text, "text/html");
                  });
    }
    port_ = server_.bind_to_any_port("127.0.0.1");
    // listen_after_bind blocks on this thread until stop() is called.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!server_.is_running() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
    }
  }
  // stop() must come before join(), or join would wait on a listener that never returns.
  ~CannedVersionServer() {
    server_.stop();
    thread_.join();
  }
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

// A program with the main window over the default data file, recorded
// message boxes and viewer, scripted browsers, the real web window and about
// box, and stand-ins for the tray (its three boxes) and the update window
// (its state label).
class MainWindowTest : public ::testing::Test {
 protected:
  // The built-in zhibiao.ini is placed before any window is made, so Form_Load finds data.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(releaseEmbeddedFile(dataDir(), "zhibiao.ini", "zhibiao.ini"));
  }

  // The trailing "/" lets callers append file names by plain concatenation.
  std::string dataDir() const { return dir.path().toStdString() + "/"; }

  main_zhishu& makeWindow(const std::string& serviceHost = "127.0.0.1:1") {
    auto recorder = std::make_unique<test::RecordingDialogs>();
    // The raw pointers are taken before the unique_ptrs move into services; tests read the
    // recorded boxes and launches through them.
    dialogs = recorder.get();
    auto viewer = std::make_unique<RecordingLauncher>();
    launcher = viewer.get();
    shell::Services services;
    services.dialogs = std::move(recorder);
    services.launcher = std::move(viewer);
    // Every browser the program asks for is a FakeBrowser in manual pace, so no page loads unless
    // a test drives it.
    services.browsers = [](QWidget* parent) -> platform::BrowserView* {
      return new FakeBrowser(FakeBrowser::Pace::Manual, parent);
    };
    shell::Configuration config;
    config.DataDir = dataDir();
    config.ServiceHost = serviceHost;
    config.SupportEmail = "support@rongfan.example";
    program = std::make_unique<shell::Program>(config, std::move(services));
    program->registerWindowClass<main_zhishu>("main_zhishu");
    program->registerWindowClass<webviews::main_jilu1>("main_jilu1");
    program->registerWindowClass<webviews::guanyu>("guanyu");
    // The tray is a plain widget with the line edits jihuo, new_v_down and Text_form, each
    // starting at "0", with Text_form then set to "login"; tray() reads back what the main window
    // writes into them.
    program->registerWindow("tray", [](shell::Program&) -> QWidget* {
      auto* tray = new QWidget;
      for (const char* name : {"jihuo", "new_v_down", "Text_form"}) {
        auto* box = new QLineEdit(QStringLiteral("0"), tray);
        box->setObjectName(QString::fromLatin1(name));
      }
      tray->findChild<QLineEdit*>(QStringLiteral("Text_form"))->setText(QStringLiteral("login"));
      return tray;
    });
    // Label1 of the update widget is a SignalLabel, and each change of its text is appended to
    // updateStates, so tests see the sequence the main window writes.
    program->registerWindow("main_gengxin", [this](shell::Program&) -> QWidget* {
      auto* update = new QWidget;
      auto* state = new ui::SignalLabel(QStringLiteral("状态label"), update);
      state->setObjectName(QStringLiteral("Label1"));
      QObject::connect(state, &ui::SignalLabel::changed,
                       [this](const QString& text) { updateStates << text; });
      return update;
    });
    window = program->windowAs<main_zhishu>("main_zhishu");
    return *window;
  }

  // findChild's result is dereferenced directly, so box must name one of the three line edits.
  QString tray(const char* box) {
    return program->window("tray")->findChild<QLineEdit*>(QString::fromLatin1(box))->text();
  }
  QWidget* update() { return program->window("main_gengxin"); }
  // Status bar panels are numbered 1 to 5.
  QString panel(int index) { return window->StatusBar1->panelText(index); }

  QTemporaryDir dir;
  test::RecordingDialogs* dialogs = nullptr;
  RecordingLauncher* launcher = nullptr;
  std::unique_ptr<shell::Program> program;
  main_zhishu* window = nullptr;
  QStringList updateStates;
};

TEST_F(MainWindowTest, LoadDrawsTheNewestPeriodsAndPaintsTheDots) {
  main_zhishu& w = makeWindow();
  EXPECT_EQ(w.windowTitle(), QStringLiteral("榕帆最新走势图"));
  EXPECT_EQ(w.Text3->text(), QStringLiteral("周序号"));
  EXPECT_EQ(w.Label20->text(), QStringLiteral("弹出提示"));
  // Before Form_Load Text3 and Label20 hold their placeholder texts; after it they hold the newest
  // week and "y".
  w.Form_Load();

  EXPECT_EQ(w.Text3->text(), QStringLiteral("298"));
  EXPECT_EQ(w.Text4->text(), QStringLiteral("168"));
  EXPECT_EQ(w.Text2->text(), QStringLiteral("2012-12-4"));
  EXPECT_EQ(w.Text5->text(), QStringLiteral("2012-12-4"));
  EXPECT_EQ(w.Label20->text(), QStringLiteral("y"));
  EXPECT_FALSE(w.Command9->isEnabled());
  EXPECT_EQ(w.Text6->text(), QStringLiteral("N0.298；上证:1975；周线指标：77.273(2012-12-4)"));
  EXPECT_EQ(w.Text8->text(), QStringLiteral("上证指数1975.14; 月指标90.34; 周指标77.27"));
  EXPECT_EQ(panel(1), QStringLiteral("最新收盘：2012-12-4(星期二)"));
  EXPECT_EQ(panel(2), w.Text8->text());
  EXPECT_EQ(panel(3), QStringLiteral("榕帆股票提醒 http://127.0.0.1:1"));
  EXPECT_EQ(panel(5), QStringLiteral("获取版本号"));
  // The width 15350 twips, at 15 twips per pixel, gives 1023 pixels (15350 / 15 = 1023.3).
  EXPECT_EQ(w.width(), 1023);  // 15350 twips
  EXPECT_TRUE(w.Timer1->isTicking());
  EXPECT_TRUE(w.Timer3->isTicking());
  EXPECT_TRUE(w.Frame9->isHidden());
  EXPECT_TRUE(w.Frame8->isHidden());
  EXPECT_TRUE(dialogs->boxes.empty());

  // The snapshot shows each chart's newest dot in its colour.
  const QImage image = w.grab().toImage();
  // Close charts are painted in the index colour, indicator charts in the indicator colour; dot
  // 130, the newest of 131, is mapped into window coordinates to index the snapshot, and at least
  // one of its pixels must match.
  for (ChartWidget* frame : {w.Frame1, w.Frame2, w.Frame3, w.Frame4}) {
    const trend::ChartPoint& newest = frame->chart()->points.back();
    const QColor expected = ChartWidget::colour(
        frame->kind() == ChartWidget::Kind::Close ? newest.indexColour : newest.indicatorColour);
    const QRect dot = frame->dotRect(130).translated(frame->mapTo(&w, QPoint(0, 0)));
    int matching = 0;
    for (int y = dot.top(); y <= dot.bottom(); ++y) {
      for (int x = dot.left(); x <= dot.right(); ++x) {
        if (image.pixelColor(x, y) == expected) ++matching;
      }
    }
    EXPECT_GT(matching, 0) << frame->objectName().toStdString();
  }
}

TEST_F(MainWindowTest, PeriodButtonsMoveTheChartsAndTheirState) {
  main_zhishu& w = makeWindow();
  w.Form_Load();
  // One step back moves the week from 298 to 294 and the month from 168 to 167; Text5 and Text2
  // take the dates of that month and week.
  w.Command7_Click();
  EXPECT_EQ(w.Text3->text(), QStringLiteral("294"));
  EXPECT_EQ(w.Text4->text(), QStringLiteral("167"));
  EXPECT_EQ(w.Text5->text(), QStringLiteral("2012-11-30"));
  EXPECT_EQ(w.Text2->text(), QStringLiteral("2012-11-9"));
  EXPECT_TRUE(w.Command9->isEnabled());
  EXPECT_EQ(w.Frame1->chart()->newest, 294);
  EXPECT_EQ(w.Frame4->chart()->newest, 167);
  EXPECT_TRUE(w.Text6->text().startsWith(QStringLiteral("N0.294；")));

  // "关闭" of the period panel goes back to the newest close.
  w.Frame9->show();
  // Closing the period panel also returns the charts to week 298 and disables Command9 again.
  w.Command22_Click();
  EXPECT_TRUE(w.Frame9->isHidden());
  EXPECT_EQ(w.Frame1->chart()->newest, 298);
  EXPECT_FALSE(w.Command9->isEnabled());

  // At the newest week, Command9 only reports it in a message box.
  w.Command9_Click();
  EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral("已经是本周")});

  // "信号1" from the newest month.
  w.Command20_Click(0);
  EXPECT_EQ(w.Text3->text(), QStringLiteral("145"));
  EXPECT_EQ(w.Text4->text(), QStringLiteral("132"));
  EXPECT_EQ(w.Frame3->chart()->newest, 145);
}

TEST_F(MainWindowTest, DamagedFileAtLoadAsksForTheRepair) {
  const std::string text(*core::embeddedFile("zhibiao.ini"));
  // The regex replaces the whole z298 line, up to its CR, with an unreadable record.
  ASSERT_TRUE(core::writeFileAtomically(
      dataDir() + "zhibiao.ini",
      std::regex_replace(text, std::regex("\\nz298=[^\\r\\n]*"), "\nz298=garbage")));
  main_zhishu& w = makeWindow();
  dialogs->answers = {false};  // no built-in copy in its place
  w.Form_Load();
  // The load asks one question, and the update window is shown although the answer was no.
  EXPECT_EQ(dialogs->messages(),
            QStringList{QStringLiteral("本地缓存数据错误,现在开始修复数据吗？")});
  EXPECT_TRUE(update()->isVisible());
  // Label1 is cleared before "修复" is written, so both changes reach updateStates.
  EXPECT_EQ(updateStates, (QStringList{QString(), QStringLiteral("修复")}));
  // This stand-in repairs nothing: the newest readable week is shown.
  EXPECT_EQ(dialogs->questions().size(), 1);
  EXPECT_TRUE(w.Frame1->hasChart());
  // The charts are drawn from the newest week that reads, and Text2 holds that week's date.
  EXPECT_EQ(w.Text2->text(), "2012-11-30");
}

TEST_F(MainWindowTest, HoverIndexFromX) {
  main_zhishu& w = makeWindow();
  w.Form_Load();
  // Weekly hovers put a space after the caption in the title; monthly ones do not.
  const QString weekly = main_zhishu::kHoverCaption + QLatin1Char(' ');
  const struct {
    void (main_zhishu::*handler)(int, int);
    int x;
    int index;
    // Whatever chart is hovered, the weekly charts pick Frame1's close dots and the monthly charts
    // pick Frame4's.
    ChartWidget* source;  // whose close dots the index picks
    QString prefix;
  } cases[] = {
      {&main_zhishu::Frame1_MouseMove, 10140, 130, w.Frame1, weekly},
      {&main_zhishu::Frame3_MouseMove, 0, 29, w.Frame1, weekly},
      {&main_zhishu::Frame1_MouseMove, 5049, 79, w.Frame1, weekly},
      {&main_zhishu::Frame4_MouseMove, 0, 42, w.Frame4, weekly},
      {&main_zhishu::Frame2_MouseMove, 0, 42, w.Frame4, main_zhishu::kHoverCaption},
      {&main_zhishu::Frame2_MouseMove, 4500, 130, w.Frame4, main_zhishu::kHoverCaption},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    // y 0 is the caption band: no dot there.
    (w.*c.handler)(c.x, 0);
    const QString tip = c.source->dotTooltip(c.index);
    ASSERT_FALSE(tip.isEmpty());
    EXPECT_EQ(w.Text6->text(), tip);
    // mid(7) drops the serial prefix of the tooltip: for "N0.298；上证:1975；…" the seven characters
    // "N0.298；" go, and the title keeps "上证:1975；…".
    EXPECT_EQ(w.windowTitle(), c.prefix + tip.mid(7));
  }
  // The cursor does not stay at the pointer's x: 4500 on Frame2 leaves it at 4425.
  EXPECT_EQ(w.Frame2->cursorX(), 4425);

  w.Frame1_MouseMove(10140, 0);
  EXPECT_EQ(
      w.windowTitle(),
      QStringLiteral("榕帆股票软件(最新大盘底部预测) 上证:1975；周线指标：77.273(2012-12-4)"));
  // A weekly hover sets the cursor of both weekly charts alike, 10150 for an x of 10140.
  EXPECT_EQ(w.Frame1->cursorX(), 10150);
  EXPECT_EQ(w.Frame3->cursorX(), 10150);

  // Weekly hover moves the monthly cursors along; monthly hover leaves the
  // weekly ones.
  w.Frame3_MouseMove(10100, 0);
  EXPECT_EQ(w.Frame4->cursorX(), 4400);
  EXPECT_EQ(w.Frame2->cursorX(), 4400);
  w.Frame4_MouseMove(1000, 0);
  EXPECT_EQ(w.Frame4->cursorX(), 1000);
  EXPECT_EQ(w.Frame3->cursorX(), 10100);

  // Over a monthly indicator dot, Text6 holds that dot's own text.
  const QRect dot = w.Frame2->dotRect(100);
  // The handlers take twips: the dot's centre in pixels times 15.
  w.Frame2_MouseMove(dot.center().x() * 15, dot.center().y() * 15);
  EXPECT_EQ(w.Text6->text(), w.Frame2->dotTooltip(100));
  EXPECT_TRUE(w.Text6->text().startsWith(QStringLiteral("No.")));
}

TEST_F(MainWindowTest, GuestQuestionAndTheMemberTest) {
  main_zhishu& w = makeWindow();
  // "游客" counts as a guest, so the function button asks before opening anything.
  program->LoginUser = "游客";
  w.show();
  dialogs->answers = {false};
  w.Command3_Click(1);
  ASSERT_EQ(dialogs->boxes.size(), 1u);
  EXPECT_TRUE(dialogs->boxes[0].isQuestion);
  EXPECT_EQ(dialogs->boxes[0].title, QStringLiteral("榕帆股票软件"));
  // The question text has six lines split by CR LF.
  EXPECT_EQ(dialogs->boxes[0].text.split(QStringLiteral("\r\n")).size(), 6);
  EXPECT_TRUE(dialogs->boxes[0].text.startsWith(QStringLiteral("请登录后访问此模块！\r\n")));
  EXPECT_TRUE(w.isVisible());

  // Yes logs out; without a login window the program stays in the tray.
  dialogs->answers = {true};
  // Answering yes hides the main window, and Text_form stays "login", as no login window is
  // registered.
  w.Command3_Click(1);
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(tray("Text_form"), QStringLiteral("login"));
  EXPECT_EQ(dialogs->questions().size(), 2);

  // The member test is exact: "Guest" is a member.
  program->LoginUser = "Guest";
  program->LoginToken = "TOKEN";
  w.show();
  w.Command3_Click(1);
  EXPECT_EQ(dialogs->questions().size(), 2);
  QWidget* web = program->window("main_jilu1");
  EXPECT_TRUE(web->isVisible());
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(web->findChild<QLineEdit*>(QStringLiteral("Text1"))->text(),
            QStringLiteral("http://127.0.0.1:1/gegu/login_yanzheng.asp?vb6=TOKEN&from=index.asp"));
  EXPECT_EQ(web->windowTitle(), QStringLiteral("榕帆股票软件(自选股管理以及短信提醒设置)"));
  // Text_form records the window now in front.
  EXPECT_EQ(tray("Text_form"), QStringLiteral("main_jilu1"));
}

TEST_F(MainWindowTest, FunctionButtonsOpenTheirPages) {
  main_zhishu& w = makeWindow();
  const struct {
    int index;
    const char* path;
    const char* caption;
  } cases[] = {
      {2, "/dapan/", "榕帆股票软件(历史预测结果展示)"},
      {4, "/dh/liuyan_xianshi.asp", "榕帆股票软件(最新公告)"},
      {8, "/img.asp?src=dapan", "榕帆股票软件(大盘未来五年走势预测)"},
      {9, "/guestbook/", "榕帆股票软件(建议与反馈)"},
      {10, "/mysql/daima.htm", "榕帆股票软件(个股诊断与综合查询)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    w.show();
    // The update window is shown too, to check that opening a page hides it along with the main
    // window.
    update()->show();
    w.Command3_Click(c.index);
    QWidget* web = program->window("main_jilu1");
    EXPECT_EQ(web->findChild<QLineEdit*>(QStringLiteral("Text1"))->text(),
              QStringLiteral("http://127.0.0.1:1") + QString::fromUtf8(c.path));
    EXPECT_EQ(web->windowTitle(), QString::fromUtf8(c.caption));
    EXPECT_EQ(tray("Text_form"), QStringLiteral("main_jilu1"));
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(update()->isVisible());
    web->hide();
  }

  // Windows that do not exist yet leave the main window as it is.
  w.show();
  for (int index : {3, 11}) w.Command3_Click(index);
  EXPECT_TRUE(w.isVisible());

  // "切换日期Period" twice shows and hides the period panel.
  w.Command3_Click(5);
  EXPECT_FALSE(w.Frame9->isHidden());
  w.Command3_Click(5);
  EXPECT_TRUE(w.Frame9->isHidden());

  // The principle text is written afresh and opened; the focus holder and
  // "原始数据" open the data file.
  ASSERT_TRUE(core::writeFileAtomically(dataDir() + "yuanli.txt", "edited"));
  // Button 6 writes the principle text afresh over the edited copy before opening it; Command1 and
  // Command23 both open the data file.
  w.Command3_Click(6);
  w.Command1_Click();
  w.Command23_Click();
  const QString ini = QString::fromStdString(dataDir() + "zhibiao.ini");
  EXPECT_EQ(launcher->opened,
            (QStringList{QString::fromStdString(dataDir() + "yuanli.txt"), ini, ini}));
  // The edited "edited" text is gone: the file equals the embedded copy again.
  EXPECT_EQ(*core::readFile(dataDir() + "yuanli.txt"), *core::embeddedFile("yuanli.txt"));
  EXPECT_TRUE(dialogs->boxes.empty());
}

// While the tray icon is shown, minimising waits in the tray and closing
// hides there. Without a tray icon the window stays in reach: minimised, or
// closed with the program, as "退出软件" ends it.
TEST_F(MainWindowTest, MinimiseAndCloseGoToTheTrayOnlyWhileItsIconIsShown) {
  for (const bool desktopHasTray : {true, false}) {
    SCOPED_TRACE(desktopHasTray ? "tray" : "no tray");
    // The desktop's tray state holds for one loop pass; makeWindow builds a new program each pass.
    const test::TrayAvailability desktop(desktopHasTray);
    main_zhishu& w = makeWindow();
    // The real tray window replaces the plain widget here, so the exit hook can be set and
    // counted.
    program->registerWindowClass<shell::tray>("tray");
    int exits = 0;
    program->windowAs<shell::tray>("tray")->setExitHook([&exits] { ++exits; });
    w.show();
    update()->show();
    w.setWindowState(Qt::WindowMinimized);
    // With a tray, minimising hides both the main and the update window and records main_zhishu in
    // Text_form; without one, the window stays visible and minimised.
    EXPECT_EQ(w.isVisible(), !desktopHasTray);
    EXPECT_EQ(w.isMinimized(), !desktopHasTray);
    EXPECT_EQ(update()->isVisible(), !desktopHasTray);
    if (desktopHasTray) {
      EXPECT_EQ(tray("Text_form"), QStringLiteral("main_zhishu"));
    }

    w.setWindowState(Qt::WindowNoState);
    w.show();
    // close() returns false in both cases: with a tray the window hides, and without one the exit
    // hook runs once instead.
    EXPECT_FALSE(w.close());
    EXPECT_EQ(exits, desktopHasTray ? 0 : 1);
    if (desktopHasTray) {
      EXPECT_FALSE(w.isVisible());
    }
    // Either way the window object stays registered under its name.
    EXPECT_EQ(program->existingWindow("main_zhishu"), &w);
  }
}

// The period panel and the download panel overlap: the one opened last is
// on top, whichever it is.
TEST_F(MainWindowTest, PanelOpenedLastIsOnTop) {
  CannedVersionServer server("2013-6-30V3.6");
  main_zhishu& w = makeWindow(server.host());
  w.show();
  // onTop takes the overlap of the two panels in window coordinates and asks which child lies at
  // its centre; it must be the panel or one of its children.
  const auto onTop = [&w](QWidget* panel) {
    const auto inWindow = [&w](QWidget* child) {
      return QRect(child->mapTo(&w, QPoint(0, 0)), child->size());
    };
    const QRect overlap = inWindow(w.Frame5) & inWindow(w.Frame9);
    QWidget* top = w.childAt(overlap.center());
    return !overlap.isEmpty() && (top == panel || panel->isAncestorOf(top));
  };

  // The canned answer V3.6 is newer than the running V3.5.
  w.Command15_Click();  // a newer version opens the download panel
  ASSERT_FALSE(w.Frame5->isHidden());
  w.Command3_Click(5);  // "切换日期Period"
  ASSERT_FALSE(w.Frame9->isHidden());
  EXPECT_TRUE(onTop(w.Frame9));

  w.Command16_Click();
  // Closing and reopening the download panel puts it above the still-open period panel.
  w.Command15_Click();
  EXPECT_TRUE(onTop(w.Frame5));
}

struct ChainCase {
  const char* name;
  // A case without an answer but reachable uses the reference service; one without an answer and
  // unreachable gets the canned server with no route.
  std::optional<std::string> answer;  // no value: the reference service
  bool reachable;                     // false: nothing answers the query
  const char* panel5;
  const char* jihuo;
  // Expected tray box texts after the click; messages counts all recorded boxes.
  const char* newVDown;
  int messages;
  bool aboutShown;
  bool downloadShown;
};

class StatusBarChainTest : public MainWindowTest,
                           public ::testing::WithParamInterface<ChainCase> {};

TEST_P(StatusBarChainTest, FirstClickOnTheVersionPanel) {
  const ChainCase& c = GetParam();
  std::unique_ptr<service::ReferenceService> reference;
  std::unique_ptr<CannedVersionServer> canned;
  std::string host;
  // The reference service takes port 0, so it runs on a free port, read back through port().
  if (!c.answer && c.reachable) {
    service::ServiceOptions options;
    options.port = 0;
    reference = std::make_unique<service::ReferenceService>(options);
    ASSERT_TRUE(reference->start());
    host = "127.0.0.1:" + std::to_string(reference->port());
  } else {
    canned = std::make_unique<CannedVersionServer>(c.answer);
    host = canned->host();
  }
  main_zhishu& w = makeWindow(host);
  w.Form_Load();

  // One click on panel 5 checks the version and then acts on what panel 5 shows.
  w.StatusBar1_PanelClick(5);
  EXPECT_EQ(panel(5), QString::fromUtf8(c.panel5));
  EXPECT_EQ(tray("jihuo"), QString::fromLatin1(c.jihuo));
  EXPECT_EQ(tray("new_v_down"), QString::fromLatin1(c.newVDown));
  EXPECT_EQ(static_cast<int>(dialogs->boxes.size()), c.messages);
  QWidget* about = program->existingWindow("guanyu");
  EXPECT_EQ(about != nullptr && about->isVisible(), c.aboutShown);
  EXPECT_EQ(!w.Frame5->isHidden(), c.downloadShown);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, StatusBarChainTest,
    ::testing::Values(
        // Checked, then the same click sees "V" and opens the about box.
        ChainCase{"Current", std::nullopt, true, "版本 V3.5", "0", "0", 0, true, false},
        ChainCase{"Newer", "2013-6-30V3.6", true, "请下载新版本", "1", "1", 1, false, true},
        ChainCase{"Earlier", "2012-1-1V3.4", true, "请下载新版本", "1", "1", 1, false, true},
        ChainCase{"TooLong", "2013-5-21V3.5" + std::string(40, 'x'), true, "通讯失败", "2", "0", 1,
                  false, false},
        // Fails, asks to check again, fails again.
        ChainCase{"NoAnswer", std::nullopt, false, "通讯失败", "2", "0", 1, false, false}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(MainWindowTest, NewVersionMessageAndDownloadPage) {
  CannedVersionServer server("2013-6-30V3.6");
  main_zhishu& w = makeWindow(server.host());
  w.Command15_Click();
  EXPECT_EQ(dialogs->messages(),
            QStringList{QStringLiteral("网上最新版本为V3.6，目前这个版本V3.5\n"
                                       "由于是绿色软件，请下载后手动启用新版本软件")});
  auto* browser = dynamic_cast<FakeBrowser*>(w.WebBrowser1);
  ASSERT_NE(browser, nullptr);
  // The browser is silent, and it first gets a blank "about:" page, then a waiting text linking
  // the download page, then the page itself under the service host.
  EXPECT_TRUE(browser->silent());
  const QString page = QString::fromStdString("http://" + server.host() + "/html/down.htm");
  EXPECT_EQ(
      browser->navigations,
      (QStringList{QStringLiteral("about:"),
                   QStringLiteral("about:请稍等，正在转到下载页面。。。。。<br> ") + page, page}));
  // Command16 hides the download panel again.
  w.Command16_Click();
  EXPECT_TRUE(w.Frame5->isHidden());
}

// The about box opens over the main window. A press on the status bar takes
// the focus from it before the click arrives: the second click on the panel
// still closes the box instead of opening it again.
TEST_F(MainWindowTest, SecondClickOnThePanelClosesTheAboutBoxOpenedOverTheWindow) {
  main_zhishu& w = makeWindow();
  w.show();
  w.move(40, 30);
  ui::StatusPanel* panel = w.StatusBar1->panel(3);
  // The press and release are sent straight to the panel, at its centre, without going through the
  // window system.
  const auto click = [panel] {
    const QPointF at(panel->rect().center());
    const QPointF global(panel->mapToGlobal(at.toPoint()));
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(panel, &press);
    QApplication::sendEvent(panel, &release);
  };

  click();
  QWidget* about = program->existingWindow("guanyu");
  ASSERT_NE(about, nullptr);
  ASSERT_TRUE(about->isVisible());
  // Within a window frame's margins.
  const QPoint offset = about->geometry().center() - w.geometry().center();
  // The about box is centred over the main window within the margins of a window frame: 8 pixels
  // across, 30 down.
  EXPECT_LE(std::abs(offset.x()), 8) << offset.x();
  EXPECT_LE(std::abs(offset.y()), 30) << offset.y();
  about->activateWindow();
  // The about box must really hold the focus before the press, waiting up to 2000 ms.
  ASSERT_TRUE(ui::waitUntil([about] { return about->isActiveWindow(); }, nullptr, 2000));

  // The press: the pointer on the panel, the main window takes the focus.
  QCursor::setPos(panel->mapToGlobal(panel->rect().center()));
  // Activating the main window with the pointer over the panel takes the focus from the about box
  // before the second click arrives, as a real press would.
  w.activateWindow();
  ASSERT_TRUE(ui::waitUntil([&w] { return w.isActiveWindow(); }, nullptr, 2000));
  click();
  EXPECT_FALSE(about->isVisible());
}

TEST_F(MainWindowTest, OtherPanelsToggleAboutBoxAndPeriodPanel) {
  main_zhishu& w = makeWindow();
  w.Form_Load();
  // Panels 3 and 4 toggle the about box; panels 1 and 2 toggle the period panel, and none of them
  // opens a message box.
  for (int index : {3, 4}) {
    SCOPED_TRACE(index);
    w.StatusBar1_PanelClick(index);
    ASSERT_NE(program->existingWindow("guanyu"), nullptr);
    EXPECT_TRUE(program->existingWindow("guanyu")->isVisible());
    w.StatusBar1_PanelClick(index);
    EXPECT_FALSE(program->existingWindow("guanyu")->isVisible());
  }
  for (int index : {1, 2}) {
    SCOPED_TRACE(index);
    w.StatusBar1_PanelClick(index);
    EXPECT_FALSE(w.Frame9->isHidden());
    w.StatusBar1_PanelClick(index);
    EXPECT_TRUE(w.Frame9->isHidden());
  }
  EXPECT_TRUE(dialogs->boxes.empty());
}

TEST_F(MainWindowTest, StartUpSequenceFetchesThePlanAndOpensTheUpdate) {
  service::ServiceOptions options;
  options.port = 0;
  service::ReferenceService reference(options);
  ASSERT_TRUE(reference.start());
  main_zhishu& w = makeWindow("127.0.0.1:" + std::to_string(reference.port()));
  w.Form_Load();
  // One tick fetches the plan from the service, shows the update window, and stops and disables
  // Timer3.
  w.Timer3_Timer();
  EXPECT_FALSE(w.Timer3->isTicking());
  EXPECT_FALSE(w.Timer3->isEnabled());
  EXPECT_TRUE(update()->isVisible());
  // Decoded: Chinese text on several lines, no escapes left.
  const QString plan = w.Label21->text();
  // The plan arrives as text with %u escapes and <br> breaks, which the window turns into
  // characters and CR LF.
  EXPECT_TRUE(plan.contains(QStringLiteral("\r\n")));
  EXPECT_FALSE(plan.contains(QStringLiteral("%u")));
  EXPECT_FALSE(plan.contains(QStringLiteral("<br>")));
  EXPECT_FALSE(plan.isEmpty());

  // Without a service the plan is empty and the update window opens all the same.
  reference.stop();
  update()->hide();
  w.Command17_Click();
  EXPECT_EQ(w.Label21->text(), QString());
}

TEST_F(MainWindowTest, FinishedUpdateRedrawsAndArmsTheVersionCheckOnce) {
  main_zhishu& w = makeWindow();
  w.Form_Load();
  EXPECT_FALSE(w.Timer_update->isTicking());

  // The update brought a file whose newest week differs.
  const std::string text(*core::embeddedFile("zhibiao.ini"));
  ASSERT_TRUE(core::writeFileAtomically(
      dataDir() + "zhibiao.ini", std::regex_replace(text, std::regex("zn=1to298"), "zn=1to297")));
  // Label8 is cleared first so that writing kUpdateDone is a change even when it already held that
  // text.
  w.Label8->setText(QString());
  w.Label8->setText(main_zhishu::kUpdateDone);
  EXPECT_EQ(w.Text3->text(), QStringLiteral("297"));
  EXPECT_EQ(w.Frame1->chart()->newest, 297);
  EXPECT_TRUE(w.Text6->text().startsWith(QStringLiteral("N0.297；")));
  // The finished update arms Timer_update for 20000 ms.
  EXPECT_EQ(w.Timer_update->interval(), 20000);
  EXPECT_TRUE(w.Timer_update->isTicking());
  EXPECT_TRUE(dialogs->boxes.empty());

  // Its tick checks the version (no service here) and stops for good.
  w.Timer_update_Timer();
  EXPECT_EQ(panel(5), QStringLiteral("通讯失败"));
  EXPECT_FALSE(w.Timer_update->isTicking());
  w.Label8->setText(QString());
  // A second finished update leaves the timer stopped: the check is armed only once.
  w.Label8->setText(main_zhishu::kUpdateDone);
  EXPECT_EQ(w.Timer_update->interval(), 20000);
  EXPECT_FALSE(w.Timer_update->isTicking());
  // The unchanged file: no redraw and no "已经是本周".
  EXPECT_TRUE(dialogs->boxes.empty());
}

TEST_F(MainWindowTest, BuyMarksBlink) {
  main_zhishu& w = makeWindow();
  w.Form_Load();
  // Each Timer1 tick swaps the buy mark colour between Yellow and Red.
  EXPECT_EQ(w.Frame1->buyMarkColour(), Yellow);
  w.Timer1_Timer();
  EXPECT_EQ(w.Frame1->buyMarkColour(), Red);
  w.Timer1_Timer();
  EXPECT_EQ(w.Frame1->buyMarkColour(), Yellow);
}

}  // namespace
}  // namespace rongfan::trend
