// What helps the investor read the main window: how old the data is (in the
// greeting band), the legend of the charts' signs (under the charts) and the
// keys of the period panel and of two function buttons.
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "shell/program.h"
#include "trend/chart_widget.h"
#include "trend/legend.h"
#include "trend/main_zhishu_parts.h"
#include "trend/main_zhishu_window.h"
#include "ui/legend_bar.h"
#include "ui/signal_label.h"
#include "ui/status_bar.h"
#include "ui/window_key.h"

namespace rongfan::trend {

using namespace zhishu;

namespace {

// The greeting band's right end, where the data's age stands.
constexpr int AgeRight = 15200 - 150;

// The update window checks by itself only when it is first shown; after
// that its "数据核对" checks again.
const QString StaleTip = QStringLiteral(
    "数据不是最新的：点击这里或“刷新数据Refresh”（F5）打开数据更新窗口，"
    "第一次打开时自动从服务核对并更新数据，以后按窗口里的“数据核对”再次核对");
const QString CurrentTip = QStringLiteral(
    "数据已和服务核对。点击这里或“刷新数据Refresh”（F5）打开数据更新窗口，"
    "按窗口里的“数据核对”可以再次核对");

}  // namespace

void main_zhishu::buildReadingAids() {
  Label_riqi = named(new QLabel(Frame7), QStringLiteral("Label_riqi"));
  Label_riqi->setTextFormat(Qt::PlainText);
  // Over the band's top edge, as the greeting is.
  Label_riqi->setAutoFillBackground(true);
  Label_riqi->setCursor(Qt::PointingHandCursor);
  Label_riqi->installEventFilter(this);

  Label_hedui = named(new ui::SignalLabel(Frame8), QStringLiteral("Label_hedui"));
  Label_hedui->setGeometry(twipsRect(120, 2640, 2800, 315));
  connect(Label_hedui, &ui::SignalLabel::changed, this, &main_zhishu::Label_hedui_Change);

  Legend = named(new ui::LegendBar(Frame6), QStringLiteral("Legend"));
  Legend->setGeometry(twipsRect(60, LegendTop, ContainerWidth - 105, LegendHeight));
  std::vector<ui::LegendBar::Entry> entries;
  for (const LegendEntry& e : chartLegend()) {
    entries.push_back({QString::fromStdString(e.symbol), ChartWidget::colour(e.colour),
                       QString::fromStdString(e.text)});
  }
  Legend->setEntries(QStringLiteral("图例："), std::move(entries));
  Legend->setToolTip(QString::fromStdString(legendDetails()));

  // Panels whose texts are cut borrow what the others leave unused.
  StatusBar1->setFitToTexts(true);

  // The period panel's buttons by key, whether the panel shows or not. The
  // week's date box takes no focus: it would keep the arrows to itself.
  Text2->setFocusPolicy(Qt::NoFocus);
  ui::onKey(this, Qt::Key_Left, [this] { Command7_Click(); });
  ui::onKey(this, Qt::Key_Right, [this] { Command8_Click(); });
  ui::onKey(this, Qt::Key_Home, [this] {
    if (Command9->isEnabled()) Command9_Click();
  });
  ui::onKey(this, Qt::Key_Escape, [this] { closeTopPanel(); });
  ui::onKey(this, Qt::Key_F1, [this] { Command3_Click(6); });
  ui::onKey(this, Qt::Key_F5, [this] { Command2_Click(); });
  Command7->setToolTip(QStringLiteral("向前一个月（←）"));
  Command8->setToolTip(QStringLiteral("向后一个月（→）"));
  Command9->setToolTip(QStringLiteral("回到最新收盘（Home）"));
  Command22->setToolTip(QStringLiteral("关闭（Esc）"));
  Command16->setToolTip(QStringLiteral("关闭下载窗口（Esc）"));
  Command3[6]->setToolTip(QStringLiteral("软件原理：图中各种点和标记的意思（F1）"));
  Command2->setToolTip(QStringLiteral("打开数据更新窗口，从服务核对并更新数据（F5）"));
}

void main_zhishu::showDataAge() {
  ageDay_ = today();
  dataAge_ = core::assessDataAge(core::newestRecordDate(program_.store()), ageDay_, dataCheck_);
  Label_riqi->setText(QString::fromStdString(dataAge_.text));
  Label_riqi->setToolTip(dataAge_.stale ? StaleTip : CurrentTip);
  QPalette colours = Label_riqi->palette();
  colours.setColor(QPalette::WindowText,
                   dataAge_.stale ? QColor(255, 0, 0) : palette().color(QPalette::WindowText));
  Label_riqi->setPalette(colours);
  QFont font = Label_riqi->font();
  font.setBold(dataAge_.stale);
  Label_riqi->setFont(font);

  // As wide as its text, ending at the band's right end.
  const QFontMetrics metrics(font);
  const int width = metrics.horizontalAdvance(Label_riqi->text()) + 8;
  const int right = twips(AgeRight);
  Label_riqi->setGeometry(right - width, 0, width, metrics.height());
}

void main_zhishu::Label_hedui_Change() {
  if (const auto check = core::dataCheckFromCaption(toStd(Label_hedui->text()))) {
    dataCheck_ = *check;
    showDataAge();
  }
}

void main_zhishu::closeTopPanel() {
  // The download panel lies over the charts' container, and so over the
  // period panel in it.
  if (!Frame5->isHidden()) {
    Command16_Click();
  } else if (!Frame9->isHidden()) {
    Command22_Click();
  }
}

}  // namespace rongfan::trend
