// Layout of the main window's chart frames, with the level values between the
// indicator charts, and of the period panel.
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "trend/chart_layout.h"
#include "trend/chart_widget.h"
#include "trend/main_zhishu_parts.h"
#include "trend/main_zhishu_window.h"

namespace rongfan::trend {

using namespace zhishu;

// Places the four charts in Frame6: month charts left (x 60, width 4575), week charts right (x
// 4920, width 10335), each a close chart at 1190 over an indicator chart at 6460.
void main_zhishu::buildCharts() {
  using Kind = ChartWidget::Kind;
  // Frame6 owns every chart frame made here.
  auto chart = [this](Kind kind, const char* caption, const char* name, int left, int top,
                      int width, int height) {
    auto* frame = new ChartWidget(kind, QString::fromUtf8(caption), Frame6);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setGeometry(twipsRect(left, top, width, height));
    return frame;
  };
  Frame4 = chart(Kind::Close, "大盘月线", "Frame4", 60, 1190, 4575, CloseFrameHeight);
  Frame2 =
      chart(Kind::Indicator, "月线指标（榕帆）", "Frame2", 60, 6460, 4575, IndicatorFrameHeight);
  Frame1 = chart(Kind::Close, "大盘周线", "Frame1", 4920, 1190, 10335, CloseFrameHeight);
  Frame3 =
      chart(Kind::Indicator, "周线指标（榕帆）", "Frame3", 4920, 6460, 10335, IndicatorFrameHeight);
  // Each pair shares a cursor column, so a period's close and indicator charts line up.
  Frame4->setCursorX(MonthCursorX);
  Frame2->setCursorX(MonthCursorX);
  Frame1->setCursorX(WeekCursorX);
  Frame3->setCursorX(WeekCursorX);

  // The mouse buttons are dropped; each frame's moves reach its own handler with only x and y.
  connect(Frame1, &ChartWidget::mouseMoved, this,
          [this](int x, int y, Qt::MouseButtons) { Frame1_MouseMove(x, y); });
  connect(Frame3, &ChartWidget::mouseMoved, this,
          [this](int x, int y, Qt::MouseButtons) { Frame3_MouseMove(x, y); });
  connect(Frame4, &ChartWidget::mouseMoved, this,
          [this](int x, int y, Qt::MouseButtons) { Frame4_MouseMove(x, y); });
  connect(Frame2, &ChartWidget::mouseMoved, this,
          [this](int x, int y, Qt::MouseButtons) { Frame2_MouseMove(x, y); });

  // The level values between the two indicator charts, at their lines' heights.
  auto level = [this](const char* name, const char* text, int levelValue) {
    auto* label = named(new QLabel(QString::fromLatin1(text), Frame6), QString::fromLatin1(name));
    // Level 100 is at the top; the product is taken before the division, so an
    // IndicatorFrameHeight of 4100 puts 85 at 6460 + 15 * 4000 / 100 + 100 = 7160.
    const int y = 6460 + (100 - levelValue) * (IndicatorFrameHeight - 100) / 100 + 100;
    // Centred on y; x 4650 to 4905 lies in the gap between the month chart's right edge at 4635
    // and the week chart at 4920.
    label->setGeometry(twipsRect(4650, y - 105, 255, 210));
    label->setAlignment(Qt::AlignCenter);
    return label;
  };
  Label10 = level("Label10", "85", 85);
  Label11 = level("Label11", "70", 70);
  Label12 = level("Label12", "25", 25);
  Label13 = level("Label13", "10", 10);
}

// The period panel, hidden until Command3_Click toggles it or a status bar panel click shows it.
void main_zhishu::buildPeriodPanel() {
  Frame9 = named(new QGroupBox(QStringLiteral("查看以往预测信号(Change Period)"), Frame6),
                 QStringLiteral("Frame9"));
  Frame9->setGeometry(twipsRect(7000, 2400, 4815, 2295));
  Frame9->setAutoFillBackground(true);
  Frame9->setCursor(Qt::SizeAllCursor);
  // Frame9's events also reach this window's eventFilter.
  Frame9->installEventFilter(this);

  Text2 = named(new QLineEdit(Frame9), QStringLiteral("Text2"));
  Text2->setGeometry(twipsRect(120, 300, 1935, 315));
  // Shown to the user; the week changes only through the buttons.
  Text2->setReadOnly(true);
  Text2->setCursor(Qt::ArrowCursor);
  // Being read-only, Text2 changes only through the program's own writes, each of which runs
  // Text2_Change.
  connect(Text2, &QLineEdit::textChanged, this, &main_zhishu::Text2_Change);

  // Columns at 120, 1680 and 3240, 1560 apart, reused by the two rows below.
  Command7 = makeButton(Frame9, "Command7", QStringLiteral("向前一个月"), 120, 720, 1455, 435);
  Command8 = makeButton(Frame9, "Command8", QStringLiteral("向后一个月"), 1680, 720, 1455, 435);
  Command9 = makeButton(Frame9, "Command9", QStringLiteral("最新收盘"), 3240, 720, 1455, 435);
  // Each navigation clears the repair flags first, so damage found during it may be repaired or
  // reported again.
  connect(Command7, &QPushButton::clicked, this, [this] {
    userRequest();
    Command7_Click();
  });
  connect(Command8, &QPushButton::clicked, this, [this] {
    userRequest();
    Command8_Click();
  });
  connect(Command9, &QPushButton::clicked, this, [this] {
    userRequest();
    Command9_Click();
  });

  static const char* const tips[] = {"本软件曾在2008年10月31日发出买入信号，点击查看",
                                     "本软件曾在2010年6月25日发出买入信号，点击查看",
                                     "本软件曾在2010年6月25日发出买入信号，点击查看"};
  for (int i = 0; i < 3; ++i) {
    // Captions 信号1 to 信号3 and names Command20_0 to Command20_2; i is copied into the click lambda.
    QPushButton* b = makeButton(Frame9, "", QStringLiteral("信号%1").arg(i + 1), 120 + 1560 * i,
                                1260, 1455, 375);
    b->setObjectName(QStringLiteral("Command20_%1").arg(i));
    b->setToolTip(QString::fromUtf8(tips[i]));
    Command20[static_cast<std::size_t>(i)] = b;
    connect(b, &QPushButton::clicked, this, [this, i] {
      userRequest();
      Command20_Click(i);
    });
  }

  // The track record of every signal, in the free place of the last row.
  Command25 = makeButton(Frame9, "Command25", QStringLiteral("信号回测"), 1680, 1740, 1455, 375);
  // Fills the middle column of the last row, between Command23 and Command22.
  Command25->setToolTip(QStringLiteral("查看每个信号发出后的走势，与任意时点买入相比"));
  connect(Command25, &QPushButton::clicked, this, &main_zhishu::Command25_Click);

  Command23 = makeButton(Frame9, "Command23", QStringLiteral("原始数据"), 120, 1740, 1455, 375);
  Command22 = makeButton(Frame9, "Command22", QStringLiteral("关闭"), 3240, 1740, 1455, 375);
  connect(Command23, &QPushButton::clicked, this, &main_zhishu::Command23_Click);
  connect(Command22, &QPushButton::clicked, this, &main_zhishu::Command22_Click);
  // Starts hidden, like the download panel.
  Frame9->hide();
}

}  // namespace rongfan::trend
