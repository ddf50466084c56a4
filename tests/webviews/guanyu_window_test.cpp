/*
 * Tests the about box guanyu inside a Program built on a temporary data folder, with message boxes
 * recorded. Each test fetches the box through the program's window registry and calls its timer
 * and click handlers directly instead of waiting for real time. settle then runs the deferred
 * deletion that a close leaves behind, so a QPointer shows whether the box was destroyed. A
 * separate test checks only what the logo painter draws.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QSet>
#include <QTemporaryDir>
#include <memory>

#include "shell/program.h"
#include "support/recording_dialogs.h"
#include "ui/vb_timer.h"
#include "ui/wait.h"
#include "webviews/guanyu.h"
#include "webviews/logo.h"

namespace rongfan::webviews {
namespace {

class AboutBoxTest : public ::testing::Test {
 protected:
  // The configuration fields feed the box's texts: EachNewBoxHasItsTextsOnce expects the support
  // address in Label1[1] and the service host in the window title.
  AboutBoxTest() {
    shell::Configuration config;
    config.DataDir = dir.path().toStdString() + "/";
    config.ServiceHost = "127.0.0.1:8070";
    config.SupportEmail = "help@rongfan.example";
    shell::Services services;
    services.dialogs = std::make_unique<test::RecordingDialogs>();
    program = std::make_unique<shell::Program>(config, std::move(services));
    // Registering the class lets windowAs create a box on demand, and after a box is deleted the
    // next box() call returns a new one, which the loops below rely on.
    program->registerWindowClass<guanyu>("guanyu");
  }

  guanyu* box() { return program->windowAs<guanyu>("guanyu"); }

  // Runs the deferred deletion of a closed box.
  static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  // Sends a left press and release at the widget's centre straight to that widget, so a child
  // label can be the target as well as the box itself.
  static void click(QWidget* target) {
    const QPointF at(target->rect().center());
    const QPointF global(target->mapToGlobal(at.toPoint()));
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
  }

  QTemporaryDir dir;
  std::unique_ptr<shell::Program> program;
};

TEST_F(AboutBoxTest, CountsDownFromFiveAndClosesBeforeZero) {
  const QPointer<guanyu> shown(box());
  shown->show();
  EXPECT_EQ(shown->Label1[5]->text(), QStringLiteral("5"));
  ASSERT_TRUE(shown->Timer1->isTicking());
  ASSERT_TRUE(shown->Timer2->isTicking());
  EXPECT_EQ(shown->Timer1->interval(), 4800);

  // The countdown ticks that fall before the closing tick, then the close.
  QStringList seen{shown->Label1[5]->text()};
  // Calls Timer2 once for each of its intervals that ends before Timer1 fires at 4800 ms. Five
  // expected texts mean four ticks, each lowering the number by one, so the box never shows 0.
  for (int elapsed = shown->Timer2->interval(); elapsed < shown->Timer1->interval();
       elapsed += shown->Timer2->interval()) {
    shown->Timer2_Timer();
    seen << shown->Label1[5]->text();
  }
  EXPECT_EQ(seen, (QStringList{"5", "4", "3", "2", "1"}));
  // Firing Timer1 hides the box at once but deletes it only later, so settle must run before the
  // pointer and the registry are checked.
  shown->Timer1_Timer();
  EXPECT_FALSE(shown->isVisible());
  settle();
  EXPECT_TRUE(shown.isNull());
  EXPECT_EQ(program->existingWindow("guanyu"), nullptr);
}

TEST_F(AboutBoxTest, ShowingAgainRestartsTheCountdown) {
  guanyu* about = box();
  about->show();
  about->Timer2_Timer();
  about->Timer2_Timer();
  about->hide();
  // Shortening Timer1 tests that show() restarts it at full length: afterwards more than 4000 ms
  // must remain.
  about->Timer1->setInterval(300);  // as if most of the time had run
  about->show();
  EXPECT_EQ(about->Label1[5]->text(), QStringLiteral("5"));
  EXPECT_GT(about->Timer1->remainingTime(), 4000);
  EXPECT_TRUE(about->Timer1->isTicking());
}

TEST_F(AboutBoxTest, ClickAnywhereClosesIt) {
  // Each case names a widget to click. The loop opens a new box per case because the previous
  // click deleted the old one.
  const struct {
    const char* name;
    QWidget* (*target)(guanyu&);
  } cases[] = {
      {"box", [](guanyu& b) -> QWidget* { return &b; }},
      {"picture", [](guanyu& b) -> QWidget* { return b.Picture1; }},
      {"text line", [](guanyu& b) -> QWidget* { return b.Label1[3]; }},
      {"countdown", [](guanyu& b) -> QWidget* { return b.Label1[5]; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QPointer<guanyu> about(box());
    about->show();
    click(c.target(*about));
    settle();
    EXPECT_TRUE(about.isNull());
  }
}

TEST_F(AboutBoxTest, LosingTheFocusHidesItAndTheTimerStillClosesIt) {
  const QPointer<guanyu> about(box());
  about->show();
  about->activateWindow();
  // Activation depends on the window system, so each wait polls for up to 2000 ms and fails the
  // test rather than hanging.
  ASSERT_TRUE(ui::waitUntil([&] { return about->isActiveWindow(); }, nullptr, 2000));

  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(ui::waitUntil([&] { return other.isActiveWindow(); }, nullptr, 2000));
  ASSERT_FALSE(about.isNull());
  // Losing activation only hides the box; it stays alive until Timer1 fires.
  EXPECT_FALSE(about->isVisible());

  about->Timer1_Timer();
  settle();
  EXPECT_TRUE(about.isNull());
}

TEST_F(AboutBoxTest, EachNewBoxHasItsTextsOnce) {
  // Opening twice checks that a new box sets its texts afresh rather than adding to those of an
  // earlier box.
  for (int opening = 0; opening < 2; ++opening) {
    SCOPED_TRACE(opening);
    const QPointer<guanyu> about(box());
    ASSERT_FALSE(about.isNull());
    EXPECT_EQ(about->Label1[0]->text(), QStringLiteral("榕帆股票软件  V3.5"));
    EXPECT_EQ(about->Label1[1]->text(), QStringLiteral("联系方式 help@rongfan.example"));
    EXPECT_EQ(about->windowTitle(), QStringLiteral("榕帆股票软件-http://127.0.0.1:8070"));
    EXPECT_FALSE(about->Label6->isVisibleTo(about));
    about->show();
    // Form_Click closes the box, so the next iteration gets a new instance.
    about->Form_Click();
    settle();
    EXPECT_TRUE(about.isNull());
  }
}

TEST(RongfanLogo, DrawsAPictureOfTheAskedSize) {
  for (const QSize size : {QSize(200, 87), QSize(400, 174)}) {
    const QImage image = rongfanLogo(size).toImage();
    ASSERT_EQ(image.size(), size);
    QSet<QRgb> colours;
    int painted = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QRgb pixel = image.pixel(x, y);
        if (qAlpha(pixel) > 0) ++painted;
        colours.insert(pixel);
      }
    }
    // Nearly the whole panel is painted, in many shades.
    EXPECT_GT(painted, size.width() * size.height() * 9 / 10);
    EXPECT_GT(colours.size(), 50);
  }
}

}  // namespace
}  // namespace rongfan::webviews
