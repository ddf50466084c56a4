#include "academy/main1_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <memory>
#include <string>

#include "academy/wenda.h"
#include "core/data_dir.h"
#include "core/gbk.h"
#include "shell/program.h"
#include "shell/tray_window.h"
#include "support/fake_browser.h"
#include "support/recording_dialogs.h"
#include "support/tray_availability.h"
#include "ui/twips.h"
#include "ui/vb_timer.h"

namespace rongfan::academy {
namespace {

using test::FakeBrowser;
using ui::twips;

const std::string kHost = "127.0.0.1:18070";
const QString kRoot = QStringLiteral("http://127.0.0.1:18070/");

// A program with the academy, a scripted browser, the tray, and a stand-in for
// the main window the academy hands back to.
class AcademyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    shell::Services services;
    services.dialogs = std::make_unique<test::RecordingDialogs>();
    services.browsers = [this](QWidget* parent) -> platform::BrowserView* {
      browser = new FakeBrowser(FakeBrowser::Pace::Automatic, parent);
      return browser;
    };
    shell::Configuration config;
    config.DataDir = dir.path().toStdString() + "/";
    config.ServiceHost = kHost;
    program = std::make_unique<shell::Program>(config, std::move(services));
    program->registerWindowClass<main1>("main1");
    program->registerWindowClass<shell::tray>("tray");
    program->registerWindow("main_zhishu", [](shell::Program&) -> QWidget* { return new QWidget; });
    program->windowAs<shell::tray>("tray")->Text_form->setText(QStringLiteral("main1"));
  }

  void TearDown() override { program.reset(); }

  main1& academy() { return *program->windowAs<main1>("main1"); }
  QString textForm() {
    return program->window("tray")->findChild<QLineEdit*>(QStringLiteral("Text_form"))->text();
  }
  // Writes wenda.ini (UTF-8 given, GBK on disk) before the window reads it.
  void writeIndex(const std::string& utf8) {
    ASSERT_TRUE(core::writeFileAtomically(wendaPath(program->DataDir()), core::utf8ToGbk(utf8)));
  }
  // The academy on screen in automatic browsing, as activation leaves it.
  main1& shown() {
    main1& a = academy();
    a.show();
    a.Form_Activate();
    return a;
  }
  static QStringList lines(const QPlainTextEdit* text) {
    QStringList result;
    for (QTextBlock b = text->document()->begin(); b.isValid(); b = b.next()) result << b.text();
    return result;
  }
  static void click(QWidget* widget, QPoint pos) {
    const QPointF global = widget->mapToGlobal(QPointF(pos));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(pos), global, Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(pos), global, Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
  }

  QTemporaryDir dir;
  FakeBrowser* browser = nullptr;
  std::unique_ptr<shell::Program> program;
};

TEST_F(AcademyTest, CreationReleasesTheIndexAndShowsPageOne) {
  main1& a = academy();
  EXPECT_EQ(core::readFile(wendaPath(program->DataDir())), builtinWenda(kHost));
  EXPECT_EQ(program->IniBaseName(), "zhibiao");
  EXPECT_EQ(a.windowTitle(), main1::kCaption);
  EXPECT_TRUE(a.isHidden());  // created, not shown

  EXPECT_EQ(a.n->text(), "1");
  EXPECT_EQ(a.m->text(), "11");
  EXPECT_EQ(a.t_host->text(), kRoot);
  EXPECT_EQ(a.Label4->text(), "9");
  EXPECT_EQ(a.Label2->text(), " 榕帆开场白");
  EXPECT_EQ(a.Text1->text(), " 1.1 在股票市场，需要掌握股市的大方向吗？");

  EXPECT_TRUE(a.Picture1->isVisibleTo(&a));
  EXPECT_EQ(a.Picture1->geometry(), ui::twipsRect(1080, 870, 10815, 7005));
  EXPECT_EQ(a.Picture1->pixmap().size(), QSize(701, 467));
  EXPECT_FALSE(a.WebBrowser1->isVisibleTo(&a));
  EXPECT_TRUE(browser->silent());
  EXPECT_EQ(browser->navigations, QStringList{main1::kNoPicturePage});

  EXPECT_EQ(a.Text2->geometry(), QRect(0, twips(7895), twips(12840), twips(1915)));
  // "page 1 <br>": the text and an empty piece, each on its own indented line.
  EXPECT_EQ(lines(a.Text2), (QStringList{"  page 1 ", "  ", ""}));

  ASSERT_EQ(a.Label5.size(), 11u);
  EXPECT_EQ(a.Label5[0]->geometry(), ui::twipsRect(12960, 1440, 2175, 330));
  EXPECT_EQ(a.Label5[10]->geometry(), ui::twipsRect(12960, 7440, 2175, 330));
  EXPECT_EQ(a.Label5[0]->text(), "榕帆开场白");
  EXPECT_EQ(a.Label5[10]->text(), "榕帆建议");
  for (const auto* image : {&a.ImageList1[0], &a.ImageList1[7]}) {
    EXPECT_EQ(image->size(), QSize(701, 467));
  }
}

// On a screen of twice the density the built-in pictures come drawn at twice
// the size: as large on the screen, sharper.
TEST(AcademyPictures, TwiceTheDensityGetsPicturesDrawnAtTwiceTheSize) {
  for (int k = 1; k <= kBuiltinPictureCount; ++k) {
    const QPixmap plain = main1::builtinPicture(k, 1);
    const QPixmap dense = main1::builtinPicture(k, 2);
    EXPECT_EQ(plain.size(), QSize(701, 467)) << k;
    EXPECT_EQ(dense.size(), QSize(1402, 934)) << k;
    EXPECT_EQ(dense.devicePixelRatio(), 2) << k;
    EXPECT_EQ(dense.deviceIndependentSize(), QSizeF(701, 467)) << k;
  }
}

TEST_F(AcademyTest, RemotePictureLoadsAfterThePleaseWaitPage) {
  main1& a = academy();
  const int stopsBefore = browser->stops;
  a.n->setText(QStringLiteral("8"));

  EXPECT_FALSE(a.Picture1->isVisibleTo(&a));
  EXPECT_TRUE(a.WebBrowser1->isVisibleTo(&a));
  EXPECT_EQ(a.WebBrowser1->geometry(), ui::twipsRect(0, 870, 12860, 7500));
  EXPECT_EQ(browser->stops, stopsBefore + 1);
  EXPECT_EQ(browser->navigations, (QStringList{main1::kNoPicturePage, main1::kPleaseWaitPage,
                                               kRoot + QStringLiteral("img.asp?src=jijie.gif")}));
  EXPECT_EQ(a.Text2->y(), twips(890 + 7500));
  EXPECT_EQ(a.Label2->text(), " 股市四季规律");

  // Back to a built-in picture: the browser makes way again.
  a.n->setText(QStringLiteral("11"));
  EXPECT_TRUE(a.Picture1->isVisibleTo(&a));
  EXPECT_FALSE(a.WebBrowser1->isVisibleTo(&a));
  EXPECT_EQ(a.Picture1->height(), twips(395 * 15));
}

TEST_F(AcademyTest, PagingBackFromFirstShowsLastAndOnFromLastLeaves) {
  main1& a = shown();
  ASSERT_TRUE(a.Timer_daoshu->isTicking());

  a.Command4_Click(1);  // "上一页"
  EXPECT_EQ(a.n->text(), "11");
  EXPECT_EQ(a.Label2->text(), " 榕帆建议");
  EXPECT_EQ(a.Command4[0]->text(), main1::kAutomatic);
  EXPECT_FALSE(a.Timer_daoshu->isTicking());

  a.Command4_Click(2);  // "下一页" past the last page
  EXPECT_EQ(a.n->text(), "1");
  EXPECT_EQ(a.Label2->text(), " 榕帆开场白");
  EXPECT_TRUE(a.isHidden());
  EXPECT_TRUE(program->window("main_zhishu")->isVisible());
  EXPECT_EQ(textForm(), "main_zhishu");
}

TEST_F(AcademyTest, CountdownPagesEveryNinthTickAndLeavesAfterTheLast) {
  main1& a = shown();
  EXPECT_EQ(a.Timer_daoshu->interval(), 1000);
  EXPECT_EQ(a.Command4[0]->text(), main1::kManual);

  for (int left = 8; left >= 1; --left) {
    a.Timer_daoshu_Timer();
    EXPECT_EQ(a.Label4->text(), QString::number(left));
    EXPECT_EQ(a.n->text(), "1");
  }
  a.Timer_daoshu_Timer();
  EXPECT_EQ(a.n->text(), "2");
  EXPECT_EQ(a.Label4->text(), "9");
  EXPECT_EQ(a.Label2->text(), " 买点评估系统");
  ASSERT_EQ(lines(a.Text2).size(), 3);
  EXPECT_TRUE(lines(a.Text2)[1].startsWith("   进场之前先看月线"))
      << lines(a.Text2)[1].toStdString();

  // Left alone on the last page, automatic browsing hands back to the main window.
  a.n->setText(QStringLiteral("11"));
  for (int tick = 0; tick < 9; ++tick) a.Timer_daoshu_Timer();
  EXPECT_EQ(a.n->text(), "1");
  EXPECT_TRUE(a.isHidden());
  EXPECT_EQ(textForm(), "main_zhishu");
}

TEST_F(AcademyTest, ToggleSwitchesBetweenAutomaticAndManualBrowsing) {
  main1& a = shown();
  a.Command4_Click(0);
  EXPECT_EQ(a.Command4[0]->text(), main1::kAutomatic);
  EXPECT_FALSE(a.Timer_daoshu->isTicking());
  a.Command4_Click(0);
  EXPECT_EQ(a.Command4[0]->text(), main1::kManual);
  EXPECT_TRUE(a.Timer_daoshu->isTicking());
  EXPECT_EQ(a.n->text(), "1");
}

TEST_F(AcademyTest, CatalogueEntryShowsThePageItNamesNotItsPosition) {
  writeIndex(
      "[p1]\r\nmulu=甲\r\nbiaoti=一\r\n[p2]\r\nmulu=乙\r\nbiaoti=二\r\n"
      "[p3]\r\nmulu=丙\r\nbiaoti=三\r\n"
      "[list]\r\np=3\r\nmulu=3,1,7,2\r\nhost=http://pictures.example/\r\n");
  main1& a = shown();
  EXPECT_EQ(a.t_host->text(), "http://pictures.example/");
  ASSERT_EQ(a.Label5.size(), 3u);  // page 7 does not exist
  EXPECT_EQ(a.Label5[0]->text(), "丙");
  EXPECT_EQ(a.Label5[1]->text(), "甲");
  EXPECT_EQ(a.Label5[2]->text(), "乙");
  EXPECT_EQ(a.Label5[2]->y(), twips(1440 + 2 * 600));

  click(a.Label5[0], QPoint(5, 5));
  EXPECT_EQ(a.n->text(), "3");
  EXPECT_EQ(a.Text1->text(), " 三");
  EXPECT_EQ(a.Command4[0]->text(), main1::kAutomatic);
  EXPECT_FALSE(a.Timer_daoshu->isTicking());
  a.Label5_Click(2);
  EXPECT_EQ(a.n->text(), "2");
}

TEST_F(AcademyTest, ClicksOnTextPanelAndEmptyFramePageOn) {
  main1& a = shown();
  struct Case {
    QWidget* widget;
    QPoint pos;
    const char* page;  // after the click
  };
  const Case cases[] = {
      {a.Label8, QPoint(10, 300), "2"},
      {a.Text2->viewport(), QPoint(10, 10), "3"},
      {a.Frame1, QPoint(twips(500), twips(3000)), "4"},  // left of the picture
      {a.Label2, QPoint(10, 10), "4"},                   // the heading is no button
      {a.Picture1, QPoint(10, 10), "4"},
  };
  for (const Case& c : cases) {
    click(c.widget, c.pos);
    EXPECT_EQ(a.n->text(), c.page) << c.widget->objectName().toStdString();
  }
  EXPECT_FALSE(a.Timer_daoshu->isTicking());

  a.Text2->selectAll();
  a.Text2_ClearSelection();
  EXPECT_FALSE(a.Text2->textCursor().hasSelection());
}

// An academy out of sight never pages, so it never brings the main window
// back by itself after its last page: not with a countdown left running, and
// not on an activation that reaches it while it is hidden (as when the tray
// menu that hid it closes).
TEST_F(AcademyTest, AcademyOutOfSightNeverPages) {
  struct Case {
    const char* name;
    bool desktopHasTray;
    bool byTrayMenu;  // "隐藏到托盘"; else the desktop's minimise
    bool hidden;      // else minimised in the taskbar
  };
  const Case cases[] = {
      {"minimised into the tray", true, false, true},
      {"minimised without a tray", false, false, false},
      {"hidden by the tray menu", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test::TrayAvailability desktop(c.desktopHasTray);
    main1& a = shown();
    a.n->setText(QStringLiteral("11"));
    if (c.byTrayMenu) {
      program->windowAs<shell::tray>("tray")->menu_hide_Click();
    } else {
      a.setWindowState(Qt::WindowMinimized);
    }
    EXPECT_EQ(a.isHidden(), c.hidden);
    EXPECT_EQ(a.isMinimized(), !c.hidden);
    EXPECT_EQ(textForm(), "main1");

    QEvent activation(QEvent::WindowActivate);
    QApplication::sendEvent(&a, &activation);
    for (int tick = 0; tick < 20; ++tick) a.Timer_daoshu_Timer();
    EXPECT_EQ(a.n->text(), "11");
    EXPECT_FALSE(a.Timer_daoshu->isTicking());
    EXPECT_FALSE(program->window("main_zhishu")->isVisible());

    // Back on screen, it pages on by itself again.
    a.setWindowState(Qt::WindowNoState);
    a.show();
    QApplication::sendEvent(&a, &activation);
    EXPECT_TRUE(a.Timer_daoshu->isTicking());
    EXPECT_EQ(a.Command4[0]->text(), main1::kManual);
  }
}

TEST_F(AcademyTest, ReturnAndCloseHandBackCloseDestroysAndReopensAtPageOne) {
  main1& a = shown();
  a.Command1_Click();  // "返  回"
  EXPECT_TRUE(a.isHidden());
  EXPECT_EQ(textForm(), "main_zhishu");
  EXPECT_EQ(a.Command4[0]->text(), main1::kAutomatic);

  main1& again = shown();
  EXPECT_EQ(&again, &a);  // returning only hides it
  a.n->setText(QStringLiteral("5"));
  program->window("main_zhishu")->hide();
  QPointer<main1> closed(&a);
  program->window("tray")->findChild<QLineEdit*>(QStringLiteral("Text_form"))->setText("main1");
  a.close();
  EXPECT_EQ(textForm(), "main_zhishu");
  EXPECT_TRUE(program->window("main_zhishu")->isVisible());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(closed.isNull());
  EXPECT_EQ(program->existingWindow("main1"), nullptr);

  main1& fresh = academy();
  EXPECT_EQ(fresh.n->text(), "1");
  EXPECT_EQ(fresh.Label2->text(), " 榕帆开场白");
}

TEST_F(AcademyTest, OddIndexValuesGiveSensiblePages) {
  writeIndex(
      "[p1]\r\nmulu=甲\r\ntupian1=local12\r\ntupian_h=300\r\n"
      "[p2]\r\nmulu=乙\r\ntupian1=local2\r\ntupian_h=300\r\n"
      "[list]\r\np=2\r\nmulu=1,2\r\nhost=http://h/\r\n");
  main1& a = academy();
  // A built-in picture outside the image list: the box says there is none.
  EXPECT_TRUE(a.Picture1->pixmap().isNull());
  EXPECT_EQ(a.Picture1->text(), "暂无图片");
  a.n->setText(QStringLiteral("2"));
  EXPECT_FALSE(a.Picture1->pixmap().isNull());

  // While the page box holds no number the page stays; a number shows it.
  a.n->setText(QString());
  a.n->setText(QStringLiteral("x"));
  EXPECT_EQ(a.Label2->text(), " 乙");
  a.n->setText(QStringLiteral("1"));
  EXPECT_EQ(a.Label2->text(), " 甲");

  // A page count that is no number: the catalogue's length stands in.
  a.m->setText(QStringLiteral("zwei"));
  a.Command4_Click(1);
  EXPECT_EQ(a.n->text(), "2");
  a.Command4_Click(2);
  EXPECT_EQ(a.n->text(), "1");
  EXPECT_EQ(textForm(), "main_zhishu");
}

}  // namespace
}  // namespace rongfan::academy
