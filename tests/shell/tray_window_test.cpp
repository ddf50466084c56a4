/*
 * Tests the tray window inside a real Program: its texts, icon and tooltip, how RouteCommand moves
 * between windows, the counters and channel helpers, icon clicks, menu items and exit.
 * TrayTest::start builds a new Program in a temporary data dir with a recording dialogs service
 * and registers the tray class. Unless told not to, it also registers the six routed names and
 * guanyu with factories from standIn, which gives each plain widget only the children the tray
 * reaches for. arrange then makes all six, sets which are shown, minimises them, starts the
 * countdown and writes the current name into Text_form, so each routing row starts from a known
 * state.
 */
#include "shell/tray_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "shell/program.h"
#include "shell/routing_qt.h"
#include "support/recording_dialogs.h"
#include "ui/program_icon.h"
#include "ui/twips.h"
#include "ui/vb_timer.h"
#include "ui/wait.h"

namespace rongfan::shell {
namespace {

// The routed window names; visibleWindows looks only at these, so the tray and guanyu never count
// as shown.
const std::vector<std::string> kSix = {"login",         "main1",      "main_gengxin",
                                       "main_hangqing", "main_jilu1", "main_zhishu"};

// Plain windows under the routed names, with the hooks the tray reaches for.
QWidget* standIn(const std::string& name) {
  // Children are parented to the window, so findChild reaches them by object name and they are
  // deleted with it.
  auto* window = new QWidget;
  window->setObjectName(QString::fromStdString(name));
  if (name == "main1") {
    new ui::VbTimer(window, true, 1000);
    // The new timer is the window's only VbTimer, so findChild returns it for naming; countdown()
    // later finds it by this name.
    window->findChild<ui::VbTimer*>()->setObjectName("Timer_daoshu");
  } else if (name == "login") {
    (new QLineEdit("y", window))->setObjectName("diyici");
  } else if (name == "main_jilu1") {
    (new QLineEdit("Text1", window))->setObjectName("Text1");
    // A known title lets the routing checks see that only reg changes it.
    window->setWindowTitle("榕帆股票软件（持仓股票管理以及股价短信提醒设置）");
  }
  return window;
}

// A program with the real tray; stand-ins for the other windows unless a
// test wants the time before they exist.
class TrayTest : public ::testing::Test {
 protected:
  void SetUp() override { start(true); }

  void start(bool withWindows) {
    // The old Program and its windows go first, so two trays never exist at once.
    program.reset();
    Configuration config;
    config.DataDir = dir.path().toStdString() + "/";
    config.ServiceHost = "127.0.0.1:1";
    // Matches the address the routing checks expect reg to write into Text1.
    config.RegistrationHost = "reg.example:81";
    Services services;
    services.dialogs = std::make_unique<test::RecordingDialogs>();
    program = std::make_unique<Program>(config, std::move(services));
    program->registerWindowClass<tray>("tray");
    // Without windows only the tray is registered, so window() yields nullptr for every other
    // name.
    if (!withWindows) return;
    for (const std::string& name : kSix) {
      // name is captured by value, so each factory keeps its own copy after the loop.
      program->registerWindow(name, [name](Program&) { return standIn(name); });
    }
    program->registerWindow("guanyu", [](Program&) { return standIn("guanyu"); });
  }

  tray& theTray() { return *program->windowAs<tray>("tray"); }
  // window() makes a window on first use, so helpers built on it create windows as a side effect;
  // visibleWindows uses existingWindow, so it never does.
  QWidget& window(const std::string& name) { return *program->window(name); }
  QString text(const std::string& window, const char* box) {
    return program->window(window)->findChild<QLineEdit*>(box)->text();
  }
  ui::VbTimer& countdown() { return *window("main1").findChild<ui::VbTimer*>("Timer_daoshu"); }

  std::set<std::string> visibleWindows() {
    std::set<std::string> visible;
    for (const std::string& name : kSix) {
      if (QWidget* w = program->existingWindow(name); w != nullptr && w->isVisible()) {
        visible.insert(name);
      }
    }
    return visible;
  }

  // The six made, the given ones shown, all of them minimised, and the
  // countdown running.
  void arrange(const char* current, const std::set<std::string>& shown) {
    // Minimising every window lets the checks see a brought-forward window return to
    // WindowNoState; making all six first means routing finds them already built.
    for (const std::string& name : kSix) {
      QWidget& w = window(name);
      w.setVisible(shown.count(name) != 0);
      w.setWindowState(Qt::WindowMinimized);
    }
    // Enabled so every case can show that routing stops it.
    countdown().setEnabled(true);
    theTray().Text_form->setText(current);
  }

  // Declared before program, so the Program is destroyed before its data dir is removed.
  QTemporaryDir dir;
  std::unique_ptr<Program> program;
};

TEST_F(TrayTest, CreationLeavesAnInvisibleCarrierWithItsTexts) {
  tray& t = theTray();
  EXPECT_EQ(t.objectName(), "tray");
  EXPECT_EQ(t.windowTitle(), "榕帆股票软件");
  EXPECT_EQ(t.size(), QSize(ui::twips(3500), ui::twips(900)));
  EXPECT_FALSE(t.isVisible());
  EXPECT_EQ(t.jihuo->text(), "0");
  EXPECT_EQ(t.new_v_down->text(), "0");
  EXPECT_EQ(t.Text_form->text(), "login");
  EXPECT_EQ(t.str_logo->text(), "榕帆股票软件(免费版)");
  EXPECT_EQ(t.tips->text(), "当前版本为 V3.5");
  EXPECT_EQ(t.findChild<QLineEdit*>("Text_form"), t.Text_form);

  // Restoring the carrier puts it back to minimised.
  t.setWindowState(Qt::WindowMaximized);
  EXPECT_TRUE(t.windowState() & Qt::WindowMinimized);

  // The icon: ours, at six sizes, on the window too; shown only where there
  // is a tray (never on the offscreen platform).
  const QIcon icon = ui::programIcon();
  // Two calls give the same cache key, so every user shares one icon rather than building another.
  EXPECT_EQ(icon.cacheKey(), ui::programIcon().cacheKey());
  EXPECT_EQ(icon.availableSizes(),
            (QList<QSize>{{16, 16}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}}));
  const QImage image = icon.pixmap(32, 32).toImage();
  EXPECT_EQ(image.pixelColor(16, 3).alpha(), 255);  // the badge
  EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);     // round: the corner is clear
  EXPECT_EQ(t.windowIcon().cacheKey(), icon.cacheKey());
  EXPECT_EQ(t.TrayIcon->icon().cacheKey(), icon.cacheKey());
  EXPECT_TRUE(t.iconAdded());
  // The icon counts as added even where no system tray exists; only its visibility follows tray
  // availability.
  EXPECT_EQ(t.TrayIcon->isVisible(), QSystemTrayIcon::isSystemTrayAvailable());
}

TEST_F(TrayTest, TipShowsTheLogoOverTheTipsLine) {
  tray& t = theTray();
  // Added with a blank before the version line...
  EXPECT_EQ(t.TrayIcon->toolTip(), "榕帆股票软件(免费版)\n 当前版本为 V3.5");
  // ...updated with "---" at every change of tips.
  t.tips->setText("有新版本");
  EXPECT_EQ(t.TrayIcon->toolTip(), "榕帆股票软件(免费版)\n---有新版本");
  // Without an icon there is nothing to update.
  t.RemoveTrayIcon();
  t.tips->setText("再见");
  EXPECT_EQ(t.TrayIcon->toolTip(), "榕帆股票软件(免费版)\n---有新版本");
  // Adding again rebuilds the tooltip from the current tips with the blank, so the change made
  // while removed is not lost.
  t.AddTrayIcon();
  EXPECT_EQ(t.TrayIcon->toolTip(), "榕帆股票软件(免费版)\n 再见");
}

TEST_F(TrayTest, RouteCommandOverCurrentWindowAndCommand) {
  const struct {
    const char* current;
    std::set<std::string> shownBefore;
    const char* command;
    const char* currentAfter;
    std::set<std::string> shownAfter;
    const char* broughtForward;  // visible, normal and active afterwards
  } cases[] = {
      // "显示" at the start brings the login window.
      {"login", {}, "dis", "login", {"login"}, "login"},
      {"main_gengxin",
       {"main_zhishu"},
       "dis",
       "main_gengxin",
       {"main_zhishu", "main_gengxin"},
       "main_gengxin"},
      {"main_zhishu", {"main_zhishu", "main1"}, "hide", "main_zhishu", {"main1"}, nullptr},
      {"main_hangqing", {"main_hangqing"}, "shift", "main_hangqing", {}, nullptr},
      {"main_hangqing", {}, "shift", "main_hangqing", {"main_hangqing"}, "main_hangqing"},
      {"main_zhishu",
       {"main_zhishu", "main_gengxin"},
       "login",
       "login",
       {"main_gengxin", "login"},
       "login"},
      // The login window current: hidden and at once shown again.
      {"login", {"login"}, "login", "login", {"login"}, "login"},
      {"login", {"login"}, "reg", "main_jilu1", {"main_jilu1"}, "main_jilu1"},
      {"main1", {"main1"}, "yuce", "main_zhishu", {"main_zhishu"}, "main_zhishu"},
      // The main window already visible: nothing but the countdown.
      {"main1", {"main1", "main_zhishu"}, "yuce", "main1", {"main1", "main_zhishu"}, nullptr},
      {"main_jilu1", {"main_jilu1"}, "main1", "main1", {"main1"}, "main1"},
      {"main_zhishu", {"main_zhishu"}, "hello", "main_zhishu", {"main_zhishu"}, nullptr},
      // A name outside the six: no current window, the program goes on.
      {"Main_Zhishu", {"main_zhishu"}, "dis", "Main_Zhishu", {"main_zhishu"}, nullptr},
      {"Main_Zhishu", {"main_zhishu"}, "hide", "Main_Zhishu", {"main_zhishu"}, nullptr},
      {"nowhere", {}, "main1", "main1", {"main1"}, "main1"},
  };
  for (const auto& c : cases) {
    // A fresh Program per row, so diyici, Text1 and the title below reflect only this row's
    // command.
    start(true);
    tray& t = theTray();
    arrange(c.current, c.shownBefore);
    const std::string what = std::string(c.command) + " with Text_form " + c.current;

    t.RouteCommand(c.command);

    // Every command stops the countdown, even the unknown hello and the names outside the six.
    EXPECT_FALSE(countdown().isEnabled()) << what;
    EXPECT_EQ(t.Text_form->text(), c.currentAfter) << what;
    EXPECT_EQ(visibleWindows(), c.shownAfter) << what;
    if (c.broughtForward != nullptr) {
      QWidget& front = window(c.broughtForward);
      EXPECT_EQ(front.windowState(), Qt::WindowNoState) << what;
      // Activation arrives through the window system's events.
      EXPECT_TRUE(
          ui::waitUntil([&] { return QApplication::activeWindow() == &front; }, nullptr, 5000))
          << what;
    }
    // Only login writes n into diyici, and only reg writes the address into Text1 and the
    // registration caption into the title; every other row must leave them as standIn set them.
    const bool login = std::string(c.command) == "login";
    const bool reg = std::string(c.command) == "reg";
    EXPECT_EQ(text("login", "diyici"), login ? "n" : "y") << what;
    EXPECT_EQ(text("main_jilu1", "Text1"), reg ? "http://reg.example:81/" : "Text1") << what;
    EXPECT_EQ(window("main_jilu1").windowTitle(),
              reg ? "榕帆股票软件（免费注册）" : "榕帆股票软件（持仓股票管理以及股价短信提醒设置）")
        << what;
  }
}

TEST_F(TrayTest, CommandsMakeTheWindowsTheyTouchButShowOnlyTheirTarget) {
  tray& t = theTray();
  // An unknown word still makes main1, to stop its countdown, and the window Text_form names,
  // login by default. It shows neither and leaves main_zhishu unmade.
  t.RouteCommand("nothing");
  // The academy (for its countdown) and the current window exist, hidden.
  ASSERT_NE(program->existingWindow("main1"), nullptr);
  EXPECT_FALSE(countdown().isEnabled());
  ASSERT_NE(program->existingWindow("login"), nullptr);
  EXPECT_EQ(program->existingWindow("main_zhishu"), nullptr);
  EXPECT_TRUE(visibleWindows().empty());

  t.RouteCommand("yuce");
  EXPECT_EQ(visibleWindows(), std::set<std::string>{"main_zhishu"});
}

TEST_F(TrayTest, RoutingWorksBeforeTheOtherWindowsExist) {
  // As before the login window arrives: only the tray is registered.
  start(false);
  tray& t = theTray();
  for (const char* command : {"dis", "hide", "shift", "login", "yuce", "main1", "reg", "x"}) {
    t.RouteCommand(command);
  }
  EXPECT_EQ(t.Text_form->text(), "main_jilu1");
  // The counter still counts when its command finds no window.
  incrementCounter(*program, "jihuo");
  EXPECT_EQ(t.jihuo->text(), "1");
}

TEST_F(TrayTest, CountersRunTheirCommandAtEveryIncrement) {
  tray& t = theTray();
  arrange("main_hangqing", {});
  // Each jihuo increment shows the current window, even after it was hidden between increments.
  incrementCounter(*program, "jihuo");
  EXPECT_EQ(t.jihuo->text(), "1");
  EXPECT_EQ(visibleWindows(), std::set<std::string>{"main_hangqing"});

  window("main_hangqing").hide();
  incrementCounter(*program, "jihuo");
  EXPECT_EQ(t.jihuo->text(), "2");
  EXPECT_EQ(visibleWindows(), std::set<std::string>{"main_hangqing"});

  // new_v_down brings the main window.
  incrementCounter(*program, "new_v_down");
  EXPECT_EQ(t.new_v_down->text(), "1");
  EXPECT_EQ(t.Text_form->text(), "main_zhishu");
  EXPECT_EQ(visibleWindows(), std::set<std::string>{"main_zhishu"});

  // A counter that holds no number starts again from 0.
  t.jihuo->setText("x");
  incrementCounter(*program, "jihuo");
  EXPECT_EQ(t.jihuo->text(), "1");
}

TEST_F(TrayTest, ChannelHelpersReadAndWriteTextForm) {
  // The helpers read and write the tray's Text_form directly.
  setCurrentWindow(*program, "main1");
  EXPECT_EQ(theTray().Text_form->text(), "main1");
  EXPECT_EQ(currentWindow(*program), "main1");

  // Without a tray the helpers do nothing.
  Configuration config;
  config.DataDir = dir.path().toStdString() + "/";
  // A Program built from the configuration alone, with no tray registered.
  Program bare(config);
  setCurrentWindow(bare, "main1");
  incrementCounter(bare, "jihuo");
  EXPECT_EQ(currentWindow(bare), "");
}

TEST_F(TrayTest, LeftClickOnTheIconShowsTheCurrentWindow) {
  tray& t = theTray();
  arrange("main_zhishu", {});
  // Other notifications do nothing; the menu comes from the platform.
  for (const auto reason : {QSystemTrayIcon::Context, QSystemTrayIcon::DoubleClick,
                            QSystemTrayIcon::MiddleClick, QSystemTrayIcon::Unknown}) {
    // Emitting activated directly drives the handler without a platform tray; only Trigger shows
    // the current window, and the others leave the countdown running.
    emit t.TrayIcon->activated(reason);
    EXPECT_TRUE(visibleWindows().empty()) << reason;
    EXPECT_TRUE(countdown().isEnabled()) << reason;
  }
  emit t.TrayIcon->activated(QSystemTrayIcon::Trigger);
  EXPECT_EQ(visibleWindows(), std::set<std::string>{"main_zhishu"});
  // The click also restores the minimised window to its normal state.
  EXPECT_EQ(window("main_zhishu").windowState(), Qt::WindowNoState);
}

TEST_F(TrayTest, MenuItemsInOrderEachSendItsWord) {
  tray& t = theTray();
  EXPECT_EQ(t.TrayIcon->contextMenu(), t.MyTrayMnu);
  EXPECT_EQ(t.MyTrayMnu->objectName(), "MyTrayMnu");
  EXPECT_EQ(t.MyTrayMnu->title(), "MyTrayMnu");

  const struct {
    QAction* action;
    const char* name;
    const char* caption;
    const char* current;
    std::set<std::string> shownBefore;
    const char* currentAfter;
    std::set<std::string> shownAfter;
  } items[] = {
      {t.menu_dis, "menu_dis", "显示", "main_gengxin", {}, "main_gengxin", {"main_gengxin"}},
      {t.menu_reg,
       "menu_reg",
       "免费注册",
       "main_zhishu",
       {"main_zhishu"},
       "main_jilu1",
       {"main_jilu1"}},
      {t.menu_login, "menu_login", "会员登录", "main_zhishu", {"main_zhishu"}, "login", {"login"}},
      {t.menu_yuce,
       "menu_yuce",
       "大盘底部预测",
       "main1",
       {"main1"},
       "main_zhishu",
       {"main_zhishu"}},
      {t.menu_xueyuan,
       "menu_xueyuan",
       "股票学院",
       "main_zhishu",
       {"main_zhishu"},
       "main1",
       {"main1"}},
      {t.menu_about,
       "menu_about",
       "关于榕帆",
       "main_zhishu",
       {"main_zhishu"},
       "main_zhishu",
       {"main_zhishu"}},
      {t.menu_exit,
       "menu_exit",
       "退出软件",
       "main_zhishu",
       {"main_zhishu"},
       "main_zhishu",
       {"main_zhishu"}},
      {t.menu_hide,
       "menu_hide",
       "隐藏到托盘",
       "main_hangqing",
       {"main_hangqing"},
       "main_hangqing",
       {}},
  };
  const QList<QAction*> actions = t.MyTrayMnu->actions();
  // The count and order of actions must match the table exactly.
  ASSERT_EQ(actions.size(), std::size(items));
  int exits = 0;
  // The hook replaces the real exit, so menu_exit can be triggered inside the loop and is only
  // counted.
  t.setExitHook([&] { ++exits; });
  for (std::size_t i = 0; i < std::size(items); ++i) {
    const auto& item = items[i];
    EXPECT_EQ(actions[static_cast<qsizetype>(i)], item.action) << item.name;
    EXPECT_EQ(item.action->objectName(), item.name);
    EXPECT_EQ(item.action->text(), item.caption);

    arrange(item.current, item.shownBefore);
    // guanyu is hidden before each item, since menu_about shows it and the check below expects it
    // visible only for that item.
    window("guanyu").hide();
    item.action->trigger();
    EXPECT_EQ(t.Text_form->text(), item.currentAfter) << item.name;
    EXPECT_EQ(visibleWindows(), item.shownAfter) << item.name;
    // Only the routed items stop the countdown.
    const bool routed = item.action != t.menu_about && item.action != t.menu_exit;
    EXPECT_EQ(countdown().isEnabled(), !routed) << item.name;
    EXPECT_EQ(window("guanyu").isVisible(), item.action == t.menu_about) << item.name;
    EXPECT_EQ(exits, item.action == t.menu_exit ? 1 : 0) << item.name;
    // After the exit item the counter is reset and the icon added back, so the items that follow
    // start as before.
    if (item.action == t.menu_exit) {
      exits = 0;
      t.AddTrayIcon();
    }
  }
}

TEST_F(TrayTest, ExitProgramRemovesTheIconThenEnds) {
  tray& t = theTray();
  bool iconGoneAtExit = false;
  int exits = 0;
  // The state is read inside the hook, so it shows that the icon is removed before the exit runs,
  // not just afterwards.
  t.setExitHook([&] {
    ++exits;
    iconGoneAtExit = !t.iconAdded() && !t.TrayIcon->isVisible();
  });
  t.ExitProgram();
  EXPECT_EQ(exits, 1);
  EXPECT_TRUE(iconGoneAtExit);
}

}  // namespace
}  // namespace rongfan::shell
