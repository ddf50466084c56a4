// The main window's reading aids: the data's age, the axis labels, the legend,
// the keys, and nothing cut at the default size.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <cstring>

#include "app/windows_qt.h"
#include "core/data_dir.h"
#include "core/embedded_files.h"
#include "core/gbk.h"
#include "support/recording_launcher.h"
#include "support/window_test.h"
#include "trend/chart_widget.h"
#include "trend/embedded_release.h"
#include "trend/main_zhishu_window.h"
#include "ui/legend_bar.h"
#include "ui/placeholder_edit.h"
#include "ui/signal_label.h"
#include "ui/status_bar.h"
#include "update/main_gengxin_window.h"

namespace rongfan::trend {
namespace {

using test::RecordingLauncher;

QColor textColour(const QWidget* w) { return w->palette().color(QPalette::WindowText); }

class ReadingAidsTest : public test::WindowTest {
 protected:
  // The main window over the built-in data (up to 2012-12-4), with stand-ins
  // for the update window and the tray, on `today`.
  main_zhishu& window(core::Date today = {2026, 12, 12}) {
    EXPECT_TRUE(releaseEmbeddedFile(dataDir(), "zhibiao.ini", "zhibiao.ini"));
    shell::Services services;
    auto viewer = std::make_unique<RecordingLauncher>();
    launcher = viewer.get();
    services.launcher = std::move(viewer);
    makeProgram(configuration("127.0.0.1:" + std::to_string(test::refusedPort())),
                test::FakeBrowser::Pace::Manual, std::move(services));
    program->registerWindowClass<main_zhishu>("main_zhishu");
    program->registerWindow("main_gengxin",
                            [](shell::Program&) -> QWidget* { return new QWidget; });
    program->registerWindow("tray", [](shell::Program&) -> QWidget* {
      auto* tray = new QWidget;
      auto* form = new QLineEdit(tray);
      form->setObjectName(QStringLiteral("Text_form"));
      return tray;
    });
    auto* w = program->windowAs<main_zhishu>("main_zhishu");
    w->today = [today] { return today; };
    w->Form_Load();
    return *w;
  }

  void key(QWidget* w, int k) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
  }

  RecordingLauncher* launcher = nullptr;
};

TEST_F(ReadingAidsTest, DataAgeFollowsTheChecksTheDateAndTheDay) {
  main_zhishu& w = window();
  // Loaded, no check ended yet: the built-in data says how old it is.
  EXPECT_EQ(w.Label_riqi->text(), "数据截至 2012-12-4，已落后 5121 天，尚未更新（尚未与服务核对）");
  EXPECT_EQ(textColour(w.Label_riqi), QColor(255, 0, 0));
  EXPECT_TRUE(w.Label_riqi->font().bold());
  // The update window checks by itself only at its first showing: the tip
  // names the button that checks again.
  for (const char* named : {"刷新数据Refresh", "数据核对"}) {
    EXPECT_TRUE(w.Label_riqi->toolTip().contains(named)) << w.Label_riqi->toolTip().toStdString();
  }
  EXPECT_EQ(w.Label_riqi->parentWidget(), w.Frame7);

  // A check that fails, and captions of checks still running.
  w.Label_hedui->setText(QStringLiteral("通讯失败"));
  EXPECT_EQ(w.Label_riqi->text(), "数据截至 2012-12-4，已落后 5121 天，尚未更新（无法连接服务）");
  w.Label_hedui->setText(QStringLiteral("正在更新"));
  EXPECT_TRUE(w.Label_riqi->text().endsWith("（无法连接服务）"));

  // An update brings data of two days ago: the notice goes.
  std::string fresh(*core::embeddedFile("zhibiao.ini"));
  for (const char* newest : {"y168=1:2012-12-4", "z298=1:2012-12-4"}) {
    fresh.replace(fresh.find(newest), std::strlen(newest), std::string(newest, 7) + "2026-12-10");
  }
  ASSERT_TRUE(core::writeFileAtomically(dataDir() + "zhibiao.ini", fresh));
  w.Label8->setText(QString());
  w.Label8->setText(main_zhishu::kUpdateDone);
  EXPECT_EQ(w.Label_riqi->text(), "数据截至 2026-12-10");
  EXPECT_FALSE(w.dataAge().stale);
  EXPECT_NE(textColour(w.Label_riqi), QColor(255, 0, 0));
  EXPECT_FALSE(w.Label_riqi->font().bold());
  EXPECT_TRUE(w.Label_riqi->toolTip().contains("数据核对"))
      << w.Label_riqi->toolTip().toStdString();

  // Left open for a week, the window notices the day change on its timer.
  w.today = [] { return core::Date{2026, 12, 19}; };
  w.Timer1_Timer();
  EXPECT_EQ(w.Label_riqi->text(), "数据截至 2026-12-10，已落后 9 天（服务暂无更新的数据）");
  EXPECT_EQ(textColour(w.Label_riqi), QColor(255, 0, 0));
}

// The real update window tells the main window how its check ended: without
// the service, and with it.
TEST_F(ReadingAidsTest, TheUpdateWindowsOutcomeReachesTheNotice) {
  ASSERT_TRUE(releaseEmbeddedFile(dataDir(), "zhibiao.ini", "zhibiao.ini"));
  for (const bool online : {false, true}) {
    SCOPED_TRACE(online ? "online" : "offline");
    if (online) {
      ASSERT_TRUE(startService());
    }
    const std::string host =
        online ? serviceHost() : "127.0.0.1:" + std::to_string(test::refusedPort());
    makeProgram(configuration(host));
    app::registerProgramWindows(*program);
    auto* w = program->windowAs<main_zhishu>("main_zhishu");
    // The service's history ends on 2026-7-31.
    w->today = [] { return core::Date{2026, 8, 3}; };
    w->Form_Load();
    auto* update = program->windowAs<update::main_gengxin>("main_gengxin");
    update->Command1_Click();
    if (online) {
      EXPECT_EQ(update->Command2->text(), "目前是最新数据");
      EXPECT_EQ(w->Label_riqi->text(), "数据截至 2026-7-31");
      EXPECT_FALSE(w->dataAge().stale);
    } else {
      EXPECT_EQ(update->Command2->text(), "通讯失败");
      EXPECT_EQ(w->Label_riqi->text(),
                "数据截至 2012-12-4，已落后 4990 天，尚未更新（无法连接服务）");
    }
  }
}

// Every axis label of the newest charts stands inside its frame, beside no
// dot and no mark (nor its caption's glyphs); the charts carry their levels
// and years, save where the market's top crowds the indicator's bottom edge
// with dots (2006 and 2007 of the monthly indicator keep their ticks only).
TEST_F(ReadingAidsTest, AxisLabelsLeaveTheDotsFree) {
  main_zhishu& w = window();
  struct Frame {
    ChartWidget* chart;
    QStringList expected;
  };
  const Frame frames[] = {
      {w.Frame4,
       {"2000", "2500", "3000", "3500", "2006", "2007", "2008", "2009", "2010", "2011", "2012"}},
      {w.Frame2, {"2008", "2009", "2010", "2011", "2012"}},
      {w.Frame1, {"2000", "2500", "3000", "2011", "2012"}},
      {w.Frame3, {"2011", "2012"}},
  };
  for (const Frame& f : frames) {
    SCOPED_TRACE(f.chart->objectName().toStdString());
    QStringList texts;
    const auto& labels = f.chart->axisLabels();
    for (std::size_t i = 0; i < labels.size(); ++i) {
      const QRect r = f.chart->axisLabelRect(i);
      if (r.isEmpty()) continue;
      texts << QString::fromStdString(labels[i].text);
      EXPECT_TRUE(f.chart->rect().contains(r)) << labels[i].text;
      for (int k = 0; k < 131; ++k) {
        EXPECT_FALSE(r.intersects(f.chart->dotRect(k))) << labels[i].text << " dot " << k;
      }
      const trend::PeriodChart& chart = *f.chart->chart();
      if (f.chart->kind() == ChartWidget::Kind::Close) {
        for (std::size_t m = 0; m < chart.marks.size(); ++m) {
          if (chart.marks[m].shown && !chart.marks[m].caption.empty()) {
            EXPECT_FALSE(r.intersects(f.chart->markRect(m))) << labels[i].text << " mark " << m;
            EXPECT_FALSE(r.intersects(f.chart->markInkRect(m))) << labels[i].text << " ink " << m;
          }
        }
      }
      // Legible: the font's digits are whole inside the box.
      EXPECT_GE(r.height(), QFontMetrics(ChartWidget::axisFont()).capHeight());
    }
    EXPECT_EQ(texts, f.expected);
  }
  // A tick without its year is what the principle text tells the user to
  // expect.
  const std::string principle = core::gbkToUtf8(*core::embeddedFile("yuanli.txt"));
  EXPECT_NE(principle.find("标出年份（下边挤满了点的地方只画刻度）"), std::string::npos);
}

// At the default size and fonts, the legend, the status bar and the data's
// age show their whole texts.
TEST_F(ReadingAidsTest, NothingIsCutAtTheDefaultSize) {
  main_zhishu& w = window();
  EXPECT_LE(w.Legend->requiredWidth(), w.Legend->width());
  EXPECT_LE(w.Legend->sizeHint().height(), w.Legend->height());
  ASSERT_EQ(w.Legend->entries().size(), 4u);
  EXPECT_EQ(w.Legend->entries()[3].symbol, "黄点坚决买入");
  EXPECT_TRUE(w.Legend->toolTip().contains("牛↑"));
  // The legend lies under the charts, over nothing.
  for (const QWidget* chart : {w.Frame2, w.Frame3}) {
    EXPECT_GE(w.Legend->geometry().top(), chart->geometry().bottom());
  }
  EXPECT_LE(w.Legend->mapTo(&w, QPoint(0, w.Legend->height())).y(),
            w.height() - w.StatusBar1->sizeHint().height());

  // The longest texts the panels hold: a date with a two-digit day and month.
  w.StatusBar1->setPanelText(1, QStringLiteral("最新收盘：2011-12-23(星期五)"));
  w.StatusBar1->setPanelText(5, QStringLiteral("请下载新版本"));
  for (int i = 1; i <= 5; ++i) {
    const ui::StatusPanel* panel = w.StatusBar1->panel(i);
    EXPECT_EQ(panel->displayedText(), panel->text()) << i;
    EXPECT_LE(panel->fontMetrics().horizontalAdvance(panel->text()), panel->contentsRect().width())
        << i;
    EXPECT_LE(panel->geometry().right(), w.width()) << i;
  }

  // The notice at its longest stays right of the greeting and inside the band.
  w.Label_hedui->setText(QStringLiteral("通讯失败"));
  QStyleOptionGroupBox option;
  option.initFrom(w.Frame7);
  option.text = w.Frame7->title();
  option.subControls = QStyle::SC_GroupBoxLabel;
  const QRect greeting = w.Frame7->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                           QStyle::SC_GroupBoxLabel, w.Frame7);
  const QRect notice = w.Label_riqi->geometry();
  EXPECT_GT(notice.left(), greeting.right());
  EXPECT_LE(notice.right(), w.Frame7->width());
  EXPECT_GE(notice.width(),
            QFontMetrics(w.Label_riqi->font()).horizontalAdvance(w.Label_riqi->text()));
  EXPECT_LE(notice.bottom(), w.Command3[1]->geometry().top());
}

TEST_F(ReadingAidsTest, KeysMoveThePeriodAndCloseThePanels) {
  main_zhishu& w = window();
  w.show();
  QApplication::setActiveWindow(&w);
  ASSERT_EQ(w.Text3->text(), "298");

  key(&w, Qt::Key_Left);
  EXPECT_EQ(w.Text3->text(), "294");
  EXPECT_TRUE(w.Command9->isEnabled());
  key(&w, Qt::Key_Left);
  key(&w, Qt::Key_Right);
  EXPECT_EQ(w.Text3->text(), "294");
  key(&w, Qt::Key_Home);
  EXPECT_EQ(w.Text3->text(), "298");
  EXPECT_FALSE(w.Command9->isEnabled());
  key(&w, Qt::Key_Home);  // already there: no "已经是本周" box
  EXPECT_TRUE(dialogs->boxes.empty());

  // Esc closes the period panel, then the download panel above it first.
  w.Command3_Click(5);
  ASSERT_FALSE(w.Frame9->isHidden());
  w.Frame5->show();
  key(&w, Qt::Key_Escape);
  EXPECT_TRUE(w.Frame5->isHidden());
  EXPECT_FALSE(w.Frame9->isHidden());
  key(&w, Qt::Key_Escape);
  EXPECT_TRUE(w.Frame9->isHidden());

  // F1 opens the principle text, F5 the update window.
  key(&w, Qt::Key_F1);
  EXPECT_EQ(launcher->opened, QStringList{dataPath("yuanli.txt")});
  key(&w, Qt::Key_F5);
  EXPECT_TRUE(program->existingWindow("main_gengxin")->isVisible());

  // The buttons name their keys.
  const struct {
    QPushButton* button;
    const char* key;
  } named[] = {{w.Command7, "←"},    {w.Command8, "→"},     {w.Command9, "Home"},
               {w.Command22, "Esc"}, {w.Command3[6], "F1"}, {w.Command2, "F5"}};
  for (const auto& n : named) {
    EXPECT_TRUE(n.button->toolTip().contains(QString::fromUtf8(n.key))) << n.key;
  }
}

}  // namespace
}  // namespace rongfan::trend
