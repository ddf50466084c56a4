#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>

#include "ui/status_bar.h"

namespace rongfan::ui {
namespace {

void mouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button) {
  const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? button : Qt::NoButton;
  QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// The tooltip shown after a hover over the middle of `w`, or "" when none
// shows. (A tooltip going away stays a moment, still visible.)
QString hoverTip(QWidget* w) {
  const QPoint middle = w->rect().center();
  QHelpEvent e(QEvent::ToolTip, middle, w->mapToGlobal(middle));
  QApplication::sendEvent(w, &e);
  return QToolTip::isVisible() ? QToolTip::text() : QString();
}

class PanelStatusBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bar.resize(1000, 24);
    QObject::connect(&bar, &PanelStatusBar::panelClicked, [this](int i) { clicks.push_back(i); });
  }
  PanelStatusBar bar;
  std::vector<int> clicks;
};

TEST_F(PanelStatusBarTest, PanelsAreNamedSunkenLabelsHoldingTheirText) {
  for (int i = 1; i <= 5; ++i) {
    auto* label = bar.findChild<QLabel*>(QString("Panel%1").arg(i));
    ASSERT_NE(label, nullptr) << i;
    EXPECT_EQ(label, bar.panel(i));
    EXPECT_EQ(label->frameShadow(), QFrame::Sunken);
    bar.setPanelText(i, QString("第%1格").arg(i));
  }
  EXPECT_EQ(bar.panelText(5), "第5格");
  EXPECT_EQ(bar.findChild<QLabel*>("Panel3")->text(), "第3格");
  // Out of range: ignored, nothing else touched.
  bar.setPanelText(0, "x");
  bar.setPanelText(6, "x");
  EXPECT_EQ(bar.panelText(6), "");
  EXPECT_EQ(bar.panelText(1), "第1格");
}

TEST_F(PanelStatusBarTest, WidthsFollowThePercentagesOfTheGivenWidth) {
  const struct {
    int inner;
    std::array<int, 5> lefts;
    int end;
  } cases[] = {
      {1000, {0, 180, 480, 740, 910}, 1000},
      // Positions are rounded once each, so the panels still end at the width.
      {333, {0, 60, 160, 246, 303}, 333},
  };
  for (const auto& c : cases) {
    bar.setPanelWidthsPercent({18, 30, 26, 17, 9}, c.inner);
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(bar.panel(i)->x(), c.lefts[i - 1]) << c.inner << " " << i;
    EXPECT_LE(bar.panel(5)->geometry().right(), c.end);
    EXPECT_GE(bar.panel(5)->geometry().right(), c.end - 3);
  }
  // A later resize of the bar keeps the widths the window gave.
  bar.resize(1600, 24);
  EXPECT_EQ(bar.panel(5)->x(), 303);
  EXPECT_EQ(bar.panel(5)->height(), 24);
}

TEST_F(PanelStatusBarTest, NarrowPanelCutsItsTextButKeepsItWhole) {
  const QString text = "榕帆股票提醒 http://127.0.0.1:8070 联系方式 support@example.com";
  bar.setPanelText(5, text);
  bar.setPanelWidthsPercent({18, 30, 26, 17, 9}, 400);  // panel 5 is 34 px wide
  const QString shown = bar.panel(5)->displayedText();
  EXPECT_LT(shown.size(), text.size());
  EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
  EXPECT_EQ(bar.panelText(5), text);
  // Hovered, the cut panel shows its whole text as its tooltip.
  bar.show();
  EXPECT_EQ(hoverTip(bar.panel(5)), text);

  bar.setPanelWidthsPercent({0, 0, 0, 0, 100}, 2000);
  EXPECT_EQ(bar.panel(5)->displayedText(), text);
  // A whole text needs no tooltip.
  bar.setPanelText(5, "第5格");
  EXPECT_NE(hoverTip(bar.panel(5)), "第5格");
}

TEST_F(PanelStatusBarTest, LeftClickOnAPanelReportsItsNumber) {
  bar.setPanelWidthsPercent({18, 30, 26, 17, 9}, 1000);
  const QPoint inside(10, 10);
  mouse(bar.panel(2), QEvent::MouseButtonPress, inside, Qt::LeftButton);
  mouse(bar.panel(2), QEvent::MouseButtonRelease, inside, Qt::LeftButton);
  mouse(bar.panel(5), QEvent::MouseButtonPress, inside, Qt::LeftButton);
  mouse(bar.panel(5), QEvent::MouseButtonRelease, inside, Qt::LeftButton);
  EXPECT_EQ(clicks, (std::vector<int>{2, 5}));

  clicks.clear();
  // Pressed on a panel but released off it, or with the other button: no click.
  mouse(bar.panel(1), QEvent::MouseButtonPress, inside, Qt::LeftButton);
  mouse(bar.panel(1), QEvent::MouseButtonRelease, QPoint(-40, 10), Qt::LeftButton);
  mouse(bar.panel(1), QEvent::MouseButtonPress, inside, Qt::RightButton);
  mouse(bar.panel(1), QEvent::MouseButtonRelease, inside, Qt::RightButton);
  // A release without its press (the press went to another widget).
  mouse(bar.panel(3), QEvent::MouseButtonRelease, inside, Qt::LeftButton);
  EXPECT_TRUE(clicks.empty());
}

// The main window's texts in its 1023-pixel bar: the date and the e-mail
// address are cut at the plain percentages; fitted, every text is whole, the
// panels keep their order and the bar its end.
TEST_F(PanelStatusBarTest, FittedPanelsBorrowWhatShortTextsLeave) {
  const QString texts[] = {
      "最新收盘：2011-12-23(星期五)", "上证指数2199.42; 月指标63.53; 周指标33.41",
      "榕帆股票提醒 http://127.0.0.1:8070", "联系方式 support@rongfan.example", "通讯中"};
  for (int i = 1; i <= 5; ++i) bar.setPanelText(i, texts[i - 1]);
  bar.setPanelWidthsPercent({18, 30, 26, 17, 9}, 1023);
  const auto cut = [this] {
    QList<int> panels;
    for (int i = 1; i <= 5; ++i) {
      if (bar.panel(i)->displayedText() != bar.panelText(i)) panels << i;
    }
    return panels;
  };
  ASSERT_FALSE(cut().isEmpty());

  bar.setFitToTexts(true);
  EXPECT_TRUE(cut().isEmpty()) << cut().size();
  for (int i = 2; i <= 5; ++i) {
    EXPECT_GT(bar.panel(i)->x(), bar.panel(i - 1)->geometry().right()) << i;
  }
  EXPECT_LE(bar.panel(5)->geometry().right(), 1023);
  EXPECT_GE(bar.panel(5)->geometry().right(), 1023 - 3);

  // A longer text later: the panels follow it.
  bar.setPanelText(5, "请下载新版本");
  EXPECT_TRUE(cut().isEmpty());

  // Too narrow for all: what there is goes round, the cut text stays whole
  // in the panel (and its tooltip).
  bar.setPanelWidthsPercent({18, 30, 26, 17, 9}, 600);
  EXPECT_FALSE(cut().isEmpty());
  EXPECT_LE(bar.panel(5)->geometry().right(), 600);
  EXPECT_EQ(bar.panelText(1), texts[0]);
}

}  // namespace
}  // namespace rongfan::ui
