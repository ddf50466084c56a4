/*
 * Drives the quote window of a Program wired to a scripted FakeBrowser, calling its timer and
 * click handlers directly and then checking its widgets, the browser's navigations and the tray's
 * Text_form. The fixture builds a fresh Program for each test with a temporary data directory and
 * the two quote page addresses. It registers the quote window and tray classes plus a plain widget
 * named "main_zhishu", then opens the quote window; the browser factory captures the FakeBrowser
 * that the window creates. watch() turns every browser notification into a Seen snapshot, so tests
 * can check the window at loading, interactive and complete. The last test runs the real browser
 * against a ReferenceService on a free port.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "platform/browser_view.h"
#include "quotes/main_hangqing.h"
#include "reference_service.h"
#include "shell/program.h"
#include "shell/tray_window.h"
#include "support/fake_browser.h"
#include "support/recording_dialogs.h"
#include "support/tray_availability.h"
#include "ui/vb_timer.h"

namespace rongfan::quotes {
namespace {

using test::FakeBrowser;

// Page addresses given to the configuration, so that the browser's recorded navigations can be
// compared with them.
const QString kPage1 = QStringLiteral("http://quotes.test/one.htm");
const QString kPage2 = QStringLiteral("http://quotes.test/two.htm");
// Base text of the loading label; the animation appends full-width dots (。) to it, and the tests
// build their expected texts the same way.
const QString kLoading = main_hangqing::kLoadingText;

// What the window looked like at one notification of the browser.
struct Seen {
  // The browser's readyState at that notification, compared with BrowserView::Interactive and
  // Complete.
  int state;
  QString location;
  // Whether Timer3 is enabled; it is the timer that later enables Command4.
  bool timer3;
  // Whether Command4 is enabled.
  bool closeEnabled;
  // Whether Frame1 is shown; it is the panel that waits for a quote page.
  bool panel;
  // Whether Frame2 is shown; it holds the operating tip in Label5.
  bool tip;
};

// A program with the quote window on a scripted browser, and stand-ins for
// the tray (its Text_form) and the main window.
class QuotesWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shell::Services services;
    services.dialogs = std::make_unique<test::RecordingDialogs>();
    // Runs when the window creates its browser. The FakeBrowser is parented to the widget it is
    // given, and the fixture keeps only a raw pointer, which is replaced whenever a new window is
    // opened.
    services.browsers = [this](QWidget* parent) -> platform::BrowserView* {
      browser = new FakeBrowser(FakeBrowser::Pace::Automatic, parent);
      return browser;
    };
    shell::Configuration config;
    // A private temporary directory, so no two tests share data files; dir outlives program
    // because members are destroyed in reverse order.
    config.DataDir = dir.path().toStdString() + "/";
    config.ServiceHost = "127.0.0.1:8070";
    config.QuotePage1Url = kPage1.toStdString();
    config.QuotePage2Url = kPage2.toStdString();
    program = std::make_unique<shell::Program>(config, std::move(services));
    program->registerWindowClass<main_hangqing>("main_hangqing");
    program->registerWindowClass<shell::tray>("tray");
    // Set before the window opens; later tests expect it to stay "main_hangqing" when the window
    // is minimised and to switch to "main_zhishu" when the window returns home or closes.
    program->windowAs<shell::tray>("tray")->Text_form->setText(QStringLiteral("main_hangqing"));
    // A plain widget registered as the home window, so that Command3 and closing have something to
    // show.
    program->registerWindow("main_zhishu", [](shell::Program&) -> QWidget* { return new QWidget; });
    open();
  }

  void open() {
    // Creates the window on first use and returns the existing one after that. An ASSERT failure
    // here returns from open() only, but it still marks the test as failed.
    w = program->windowAs<main_hangqing>("main_hangqing");
    ASSERT_NE(w, nullptr);
    ASSERT_NE(browser, nullptr);
  }

  // Records the window's state after its own handler at every notification.
  void watch() {
    seen.clear();
    // Dropping the previous connection keeps repeated watch() calls, as in the loops below, from
    // recording each notification twice.
    QObject::disconnect(watching);
    watching = QObject::connect(browser, &platform::BrowserView::statusTextChange, w, [this] {
      // Read after the window has handled the notification, so the snapshot shows what its handler
      // left.
      seen.push_back({browser->readyState(), browser->locationUrl(), w->Timer3->isEnabled(),
                      w->Command4->isEnabled(), !w->Frame1->isHidden(), !w->Frame2->isHidden()});
    });
  }

  // Opens the window's first page as its timer does, to its end.
  void loadFirst() {
    // Fires the 100 ms timer by hand; the assertion expects the load to be complete by the time
    // the call returns.
    w->Timer1_Timer();
    ASSERT_EQ(browser->readyState(), platform::BrowserView::Complete);
  }

  QString textForm() {
    // Reads Text_form by object name through findChild rather than through the typed member.
    return program->window("tray")->findChild<QLineEdit*>(QStringLiteral("Text_form"))->text();
  }

  QTemporaryDir dir;
  FakeBrowser* browser = nullptr;
  std::unique_ptr<shell::Program> program;
  // Not owned by the fixture; open() points it at the current window.
  main_hangqing* w = nullptr;
  std::vector<Seen> seen;
  // Handle of the current watch() connection, kept so the next call can drop it.
  QMetaObject::Connection watching;
};

// At opening only the placeholder page has been requested; Timer1, at 100 ms, starts the real load
// later, and Timer2 is not ticking yet.
TEST_F(QuotesWindowTest, OpensOnThePlaceholderWhichNeverEnablesClose) {
  EXPECT_EQ(browser->navigations, QStringList{main_hangqing::kPlaceholderPage});
  EXPECT_TRUE(browser->silent());
  EXPECT_EQ(w->Label4->text(), QStringLiteral("1"));
  EXPECT_TRUE(w->windowState() & Qt::WindowMaximized);
  EXPECT_TRUE(w->Timer1->isEnabled());
  EXPECT_EQ(w->Timer1->interval(), 100);
  EXPECT_FALSE(w->Timer2->isTicking());

  // Finishing the placeholder load never arms Timer3 and never enables close, and the panel stays
  // up because no quote page has loaded.
  watch();
  browser->finishLoad();
  ASSERT_EQ(seen.size(), 3u);  // loading, interactive, complete
  for (const Seen& s : seen) {
    EXPECT_FALSE(s.timer3);
    EXPECT_FALSE(s.closeEnabled);
    EXPECT_TRUE(s.panel);  // still waiting for the quote page
    EXPECT_FALSE(s.tip);
  }
}

// When Timer1 fires it navigates to page one, stops itself and starts Timer2 at 50 ms, which
// drives the animation and the clock.
TEST_F(QuotesWindowTest, FirstLoadIsUsableAtThreeAndCompleteAtFour) {
  watch();
  loadFirst();
  EXPECT_EQ(browser->navigations, (QStringList{main_hangqing::kPlaceholderPage, kPage1}));
  EXPECT_EQ(w->windowTitle(), QStringLiteral("榕帆股票软件（实时行情系统一）"));
  EXPECT_FALSE(w->Timer1->isEnabled());
  EXPECT_TRUE(w->Timer2->isTicking());
  EXPECT_EQ(w->Timer2->interval(), 50);

  ASSERT_EQ(seen.size(), 3u);
  // The interactive state arms Timer3 but leaves Command4 disabled; only at complete does the
  // panel hide and the tip appear.
  EXPECT_EQ(seen[1].state, platform::BrowserView::Interactive);
  EXPECT_TRUE(seen[1].timer3);
  EXPECT_FALSE(seen[1].closeEnabled);  // two seconds later
  EXPECT_TRUE(seen[1].panel);
  EXPECT_FALSE(seen[1].tip);
  EXPECT_EQ(seen[2].state, platform::BrowserView::Complete);
  EXPECT_FALSE(seen[2].panel);
  EXPECT_TRUE(seen[2].tip);

  EXPECT_EQ(w->Label5->text(),
            QStringLiteral("操作提醒  1：在任何界面直接输入股票代号(大盘03)，\r\n"
                           "           2：请多用双击，   3：多按0会有新发现"));
  EXPECT_EQ(w->Label2->text(), QStringLiteral("网页已下载完成"));
  // Once loaded, Label2 is drawn in the window's ButtonText colour.
  EXPECT_EQ(w->Label2->palette().color(QPalette::WindowText),
            w->palette().color(QPalette::ButtonText));
  EXPECT_FALSE(w->Text2->isVisibleTo(w));

  // One Timer3 tick enables Command4 and disables Timer3, so close is enabled once per load, 2000
  // ms after the interactive state.
  EXPECT_EQ(w->Timer3->interval(), 2000);
  w->Timer3_Timer();
  EXPECT_TRUE(w->Command4->isEnabled());
  EXPECT_FALSE(w->Timer3->isEnabled());
}

TEST_F(QuotesWindowTest, SwitchingSystemsReloadsWithThePanelAndTheTipOfThatSystem) {
  loadFirst();
  w->Timer3_Timer();
  // Switches from system one to system two and back; each switch must cause exactly one
  // navigation, a new caption and a new tip, and Text2 must show only for system two.
  const struct {
    void (main_hangqing::*click)();
    const char* system;
    QString page;
    QString caption;
    QString tipLine2;
    bool text2;
  } steps[] = {
      {&main_hangqing::Command2_Click, "2", kPage2,
       QStringLiteral("榕帆股票软件（实时行情系统二）"), QStringLiteral("2：请多用右键"), true},
      {&main_hangqing::Command1_Click, "1", kPage1,
       QStringLiteral("榕帆股票软件（实时行情系统一）"), QStringLiteral("2：请多用双击"), false},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.system);
    watch();
    const auto before = browser->navigations.size();
    (w->*step.click)();
    EXPECT_EQ(browser->navigations.size(), before + 1);
    EXPECT_EQ(browser->navigations.last(), step.page);
    EXPECT_EQ(w->Label4->text(), QString::fromLatin1(step.system));
    EXPECT_EQ(w->windowTitle(), step.caption);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(seen[0].panel);  // shown again for the new load
    EXPECT_FALSE(seen[0].closeEnabled);
    EXPECT_FALSE(seen[2].panel);
    EXPECT_TRUE(w->Frame1->isHidden());
    EXPECT_TRUE(w->Label5->text().contains(step.tipLine2));
    EXPECT_EQ(w->Text2->isVisibleTo(w), step.text2);
    EXPECT_TRUE(w->Timer2->isTicking());
  }
}

// Clicking the button of the system already shown must not reload. The test first puts the window
// into a state no load would leave, then checks that the second click changes nothing except
// Text2, which is hidden for system one and shown for system two.
TEST_F(QuotesWindowTest, ChoosingTheShownSystemOnlySetsText2) {
  loadFirst();
  const struct {
    void (main_hangqing::*click)();
    const char* system;
    bool text2Before;
    bool text2After;
  } cases[] = {
      {&main_hangqing::Command1_Click, "1", true, false},
      {&main_hangqing::Command1_Click, "1", false, false},
      {&main_hangqing::Command2_Click, "2", false, true},
      {&main_hangqing::Command2_Click, "2", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.system) + (c.text2Before ? ", Text2 shown" : ", Text2 hidden"));
    (w->*c.click)();  // makes it the shown system
    ASSERT_EQ(w->Label4->text(), QString::fromLatin1(c.system));
    // A state no load would leave: any change would show.
    w->Text2->setVisible(c.text2Before);
    w->Frame1->show();
    w->Command4->setEnabled(true);
    w->Label2->setText(kLoading + "。。");
    const QString title = w->windowTitle();
    const QString tip = w->Label5->text();
    const QStringList navigations = browser->navigations;

    (w->*c.click)();
    EXPECT_EQ(w->Text2->isVisibleTo(w), c.text2After);
    EXPECT_EQ(browser->navigations, navigations);
    EXPECT_EQ(w->Label4->text(), QString::fromLatin1(c.system));
    EXPECT_FALSE(w->Frame1->isHidden());
    EXPECT_TRUE(w->Command4->isEnabled());
    EXPECT_EQ(w->Label2->text(), kLoading + "。。");
    EXPECT_EQ(w->windowTitle(), title);
    EXPECT_EQ(w->Label5->text(), tip);
  }
}

// Nine ticks from kLoading show zero to seven dots and then wrap back to kLoading, eight texts in
// a cycle. A label holding any other text, such as the "done" text or ASCII dots, is left
// unchanged by a tick.
TEST_F(QuotesWindowTest, AnimationCyclesThroughEightTextsAndStopsWhenLoaded) {
  w->Label2->setText(kLoading);
  QStringList texts;
  for (int tick = 0; tick < 9; ++tick) {
    texts << w->Label2->text();
    w->Timer2_Timer();
  }
  EXPECT_EQ(texts, (QStringList{kLoading, kLoading + "。", kLoading + "。。", kLoading + "。。。",
                                kLoading + "。。。。", kLoading + "。。。。。",
                                kLoading + "。。。。。。", kLoading + "。。。。。。。", kLoading}));

  for (const QString& other : {QStringLiteral("网页已下载完成"), kLoading + "..."}) {
    w->Label2->setText(other);
    w->Timer2_Timer();
    EXPECT_EQ(w->Label2->text(), other);
  }
}

// Each Timer2 tick writes the clock line: year/month/day with no zero padding, the weekday in
// brackets, then the hour without padding, two-digit minutes and seconds, and a trailing space. A
// leap day and a midnight hour are among the cases.
TEST_F(QuotesWindowTest, ClockLineShowsDateWeekdayAndTime) {
  const struct {
    QDateTime now;
    QString line;
  } cases[] = {
      {QDateTime(QDate(2012, 12, 2), QTime(9, 5, 3)), QStringLiteral("2012/12/2(星期日) 9:05:03 ")},
      {QDateTime(QDate(2013, 1, 14), QTime(14, 30, 0)),
       QStringLiteral("2013/1/14(星期一) 14:30:00 ")},
      {QDateTime(QDate(2012, 2, 29), QTime(0, 0, 59)),
       QStringLiteral("2012/2/29(星期三) 0:00:59 ")},
  };
  for (const auto& c : cases) {
    // clock is the window's injectable time source; the lambda captures the case by reference,
    // which stays valid only for this iteration.
    w->clock = [&] { return c.now; };
    w->Timer2_Timer();
    EXPECT_EQ(w->Text1->text(), c.line);
  }
}

// The twip figures in the comments map to pixels at 15 twips per pixel, truncated: 13100/15 gives
// 873, 8400/15 gives 560, 2300/15 gives 153, 2842/15 gives 189, 2600/15 gives 173 and 11405/15
// gives 760.
TEST_F(QuotesWindowTest, LayoutFollowsTheWindowSize) {
  w->setWindowState(Qt::WindowNoState);
  // 900 × 600 pixels of client area: 13600 × 9500 twips with the frame.
  w->resize(900, 600);
  w->Form_Resize();
  EXPECT_EQ(w->WebBrowser1->geometry(), QRect(0, 0, 900, 600));
  EXPECT_EQ(w->Text1->geometry(), QRect(0, 560, 873, 40));  // 13100 wide, at 8400
  EXPECT_EQ(w->Text2->pos(), QPoint(873, 560));
  EXPECT_EQ(w->Text3->pos(), QPoint(153, 560));    // 2300
  EXPECT_EQ(w->Frame1->pos(), QPoint(189, 173));   // 2842, centred; top 2600
  EXPECT_EQ(w->Command2->pos(), QPoint(760, 21));  // 11405
  EXPECT_EQ(w->Command1->pos(), QPoint(760, 0));
  // Command3 spans pixels 631 to 759, directly left of Command1 at 760, and Frame2 ends at 630,
  // just left of Command3.
  EXPECT_EQ(w->Command3->geometry(), QRect(631, 0, 129, 41));
  EXPECT_EQ(w->Frame2->geometry().right(), 630);

  // Too low a window keeps the browser's height.
  w->resize(600, 5);
  w->Form_Resize();
  EXPECT_EQ(w->WebBrowser1->size(), QSize(600, 600));
}

// The address line lies over the clock line: at the usual widths it leaves
// the clock's text free, and the text fits its line's height.
TEST_F(QuotesWindowTest, AddressLineLeavesTheClockReadable) {
  // For three common widths, finds where the clock's text actually sits in Text1, flush right or
  // flush left according to its alignment, and checks that Text3 does not cover it and that the
  // glyphs fit Text1's contents height.
  w->setWindowState(Qt::WindowNoState);
  w->clock = [] { return QDateTime(QDate(2026, 12, 12), QTime(19, 58, 29)); };
  for (const int width : {1600, 1024, 800}) {
    w->resize(width, 600);
    w->Form_Resize();
    w->Timer2_Timer();
    const QFontMetrics metrics(w->Text1->font());
    const QString clock = w->Text1->text();
    const int clockWidth = metrics.horizontalAdvance(clock);
    const QRect line = w->Text1->geometry();
    const QRect text = (w->Text1->alignment() & Qt::AlignRight)
                           ? QRect(line.right() - clockWidth, line.top(), clockWidth, line.height())
                           : QRect(line.left(), line.top(), clockWidth, line.height());
    EXPECT_FALSE(w->Text3->geometry().intersects(text)) << width;
    EXPECT_LE(metrics.tightBoundingRect(clock).height(), w->Text1->contentsRect().height());
  }
}

// TrayAvailability sets, for its lifetime, whether the desktop reports a tray. With a tray,
// minimising hides the window and takes it out of the minimised state; without one it stays
// minimised and visible. In both cases the window is kept and Text_form is unchanged.
TEST_F(QuotesWindowTest, MinimisingHidesIntoTheTrayOnlyWhereThereIsOne) {
  for (const bool desktopHasTray : {true, false}) {
    SCOPED_TRACE(desktopHasTray ? "tray" : "no tray");
    const test::TrayAvailability desktop(desktopHasTray);
    w->setWindowState(Qt::WindowNoState);
    w->show();
    w->setWindowState(Qt::WindowMinimized);
    EXPECT_EQ(w->isVisible(), !desktopHasTray);
    EXPECT_EQ(w->isMinimized(), !desktopHasTray);
    EXPECT_EQ(textForm(), QStringLiteral("main_hangqing"));
    EXPECT_EQ(program->existingWindow("main_hangqing"), w);
  }
}

// Command3 shows the home window, hides this one, points Text_form at "main_zhishu" and keeps the
// window alive. Closing goes further and deletes the window.
TEST_F(QuotesWindowTest, ReturnHomeHidesAndClosingDestroys) {
  QWidget* home = program->window("main_zhishu");
  w->show();
  w->Command3_Click();
  EXPECT_TRUE(home->isVisible());
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(textForm(), QStringLiteral("main_zhishu"));
  EXPECT_EQ(program->existingWindow("main_hangqing"), w);

  loadFirst();
  // Leaves the window on system two, so the reopened window can show that it starts on system one
  // again.
  w->Command2_Click();
  home->hide();
  // Points Text_form back at the quote window, as though it were the current one, before closing.
  program->window("tray")
      ->findChild<QLineEdit*>(QStringLiteral("Text_form"))
      ->setText(QStringLiteral("main_hangqing"));
  w->show();
  const QPointer<main_hangqing> closed(w);
  EXPECT_TRUE(w->close());
  EXPECT_TRUE(home->isVisible());
  EXPECT_EQ(textForm(), QStringLiteral("main_zhishu"));
  // The deferred delete that closing posted runs only here, because no event loop is running;
  // after it the QPointer is null and the program no longer finds the window.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(closed.isNull());
  EXPECT_EQ(program->existingWindow("main_hangqing"), nullptr);

  // Opened again: a new window that starts with system one.
  open();
  EXPECT_NE(w, nullptr);
  EXPECT_EQ(w->Label4->text(), QStringLiteral("1"));
  EXPECT_EQ(browser->navigations, QStringList{main_hangqing::kPlaceholderPage});
  loadFirst();
  EXPECT_EQ(browser->navigations.last(), kPage1);
}

// The real browser against the reference service.
TEST(QuotesWindowBrowserTest, LoadsTheServicesQuotePage) {
  // Port 0 makes the service pick a free port; the quote page addresses are then built from its
  // baseUrl. No browser factory is set here, so the program creates its own browser.
  service::ServiceOptions options;
  options.port = 0;
  service::ReferenceService reference(options);
  ASSERT_TRUE(reference.start()) << reference.errorText();

  QTemporaryDir dir;
  shell::Configuration config;
  config.DataDir = dir.path().toStdString() + "/";
  config.ServiceHost = "127.0.0.1:" + std::to_string(reference.port());
  config.QuotePage1Url = reference.baseUrl() + "/quotes/1.htm";
  config.QuotePage2Url = reference.baseUrl() + "/quotes/2.htm";
  shell::Services services;
  services.dialogs = std::make_unique<test::RecordingDialogs>();
  shell::Program program(config, std::move(services));
  program.registerWindowClass<main_hangqing>("main_hangqing");
  auto* w = program.windowAs<main_hangqing>("main_hangqing");
  ASSERT_NE(w, nullptr);

  // The assertions expect the real page to be fully loaded once the timer handler returns.
  w->Timer1_Timer();
  EXPECT_EQ(w->WebBrowser1->readyState(), platform::BrowserView::Complete);
  EXPECT_EQ(w->WebBrowser1->locationUrl().toStdString(), config.QuotePage1Url);
  EXPECT_TRUE(w->WebBrowser1->bodyText().contains(QStringLiteral("上证指数")))
      << w->WebBrowser1->bodyText().toStdString();
  EXPECT_TRUE(w->Frame1->isHidden());
  // The tip must be the one that operatingTip builds for system one.
  EXPECT_EQ(w->Label5->text(), main_hangqing::operatingTip(QStringLiteral("1")));
}

}  // namespace
}  // namespace rongfan::quotes
