// Layout of the main window's greeting band with the function buttons, its
// status bar, the download panel and the hidden debug area.
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <initializer_list>

#include "core/indicator_file.h"
#include "shell/program.h"
#include "trend/main_zhishu_parts.h"
#include "trend/main_zhishu_window.h"
#include "trend/navigation.h"
#include "ui/placeholder_edit.h"
#include "ui/signal_label.h"
#include "ui/status_bar.h"
#include "ui/vb_timer.h"

namespace rongfan::trend {
namespace zhishu {
namespace {

// A command button whose caption wraps inside the button, as the function
// buttons' two-language captions must; text() stays the caption.
class CaptionButton : public QPushButton {
 public:
  CaptionButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

 protected:
  // Paints the bevel through the style with the caption removed, then draws the caption itself,
  // wrapped and centred 3 pixels inside the border, in the active or disabled text colour.
  void paintEvent(QPaintEvent*) override {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(rect().adjusted(3, 3, -3, -3), Qt::AlignCenter | Qt::TextWordWrap, text());
  }
};

}  // namespace

// The parent owns the button; callers that pass an empty name set the object name afterwards.
QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, int left,
                        int top, int width, int height) {
  auto* button = new CaptionButton(caption, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(twipsRect(left, top, width, height));
  return button;
}

}  // namespace zhishu

using namespace zhishu;

// Builds the greeting box in Frame6 with one row of function buttons; clicks go to Command3_Click
// with the table's index, to Command2_Click or to Command5_Click.
void main_zhishu::buildGreeting() {
  Frame7 =
      named(new QGroupBox(Greeting + QStringLiteral("游客"), Frame6), QStringLiteral("Frame7"));
  Frame7->setGeometry(twipsRect(50, 0, 15200, 1095));

  struct Button {
    int left;
    int index;  // Command3 index; 0 for Command2, -1 for Command5
    const char* caption;
    const char* tooltip;
  };
  // Must stay sorted by left, since each width comes from the next entry. Index 7 is absent, so
  // Command3[7] is not filled here.
  static const Button buttons[] = {
      {120, 1, "自选股与提醒Stock Manage", "点击进入股票管理系统，设置股价短信提醒"},
      {1920, 3, "行情系统Market", "点击进入行情系统"},
      {3120, 5, "切换日期Period", ""},
      {4320, 6, "软件原理Principle", ""},
      {5640, 11, "股票学院Study", ""},
      {6840, 10, "个股诊断Analyze", ""},
      {8040, 4, "软件公告Board", ""},
      {9240, 2, "历史推荐Record", ""},
      {10440, 8, "未来走势Forecast", ""},
      {11640, 0, "刷新数据Refresh", ""},
      {12840, 9, "问题反馈FAQ", ""},
      {14040, -1, "退出系统Exit", ""},
  };
  for (std::size_t b = 0; b < std::size(buttons); ++b) {
    const Button& d = buttons[b];
    // Each button reaches to just before the next one.
    const int next = b + 1 < std::size(buttons) ? buttons[b + 1].left : 15120;
    const QString name = d.index > 0    ? QStringLiteral("Command3_%1").arg(d.index)
                         : d.index == 0 ? QStringLiteral("Command2")
                                        : QStringLiteral("Command5");
    // Widths leave a 105 gap: the first is 1920 - 120 - 105 = 1695; the last reaches 15120 and
    // gets 15120 - 14040 - 105 = 975.
    QPushButton* button = makeButton(Frame7, "", QString::fromUtf8(d.caption), d.left, ButtonTop,
                                     next - d.left - 105, ButtonHeight);
    button->setObjectName(name);
    button->setToolTip(QString::fromUtf8(d.tooltip));
    if (d.index > 0) {
      Command3[static_cast<std::size_t>(d.index)] = button;
      const int index = d.index;
      // The index is copied into the lambda; with this as the context object, Qt drops the
      // connection when the window is destroyed.
      connect(button, &QPushButton::clicked, this, [this, index] { Command3_Click(index); });
    } else if (d.index == 0) {
      Command2 = button;
      // userRequest clears repairTried_ and damageReported_, so a refresh the user asks for may
      // repair and offer the built-in copy again; the exit button skips this.
      connect(button, &QPushButton::clicked, this, [this] {
        userRequest();
        Command2_Click();
      });
    } else {
      Command5 = button;
      connect(button, &QPushButton::clicked, this, &main_zhishu::Command5_Click);
    }
  }
}

// Panel texts are matched later by StatusBar1_PanelClick: 获取版本号 starts a version check, and the
// openings of panels 3 and 4 open the about window.
void main_zhishu::buildStatusBar() {
  StatusBar1 = named(new ui::PanelStatusBar(this), QStringLiteral("StatusBar1"));
  StatusBar1->setPanelText(1, QStringLiteral("月K线："));
  StatusBar1->setPanelText(2, QStringLiteral("周K线："));
  StatusBar1->setPanelText(3, QStringLiteral("榕帆股票提醒 http://") +
                                  QString::fromStdString(program_.config().ServiceHost));
  StatusBar1->setPanelText(
      4, QStringLiteral("联系方式 ") + QString::fromStdString(program_.config().SupportEmail));
  StatusBar1->setPanelText(5, QStringLiteral("获取版本号"));
  connect(StatusBar1, &ui::PanelStatusBar::panelClicked, this, &main_zhishu::StatusBar1_PanelClick);
}

void main_zhishu::buildDownloadPanel() {
  // In the container beside the period panel, so that whichever of the two
  // opened last is on top.
  Frame5 = named(new QGroupBox(QStringLiteral("下载最新软件"), Frame6), QStringLiteral("Frame5"));
  // Centred across the window: a WindowWidth of 15000 would give (15000 - 10815) / 2 = 2092 by
  // integer division.
  Frame5->setGeometry(twipsRect((WindowWidth - 10815) / 2, 1190, 10815, 4575));
  Frame5->setAutoFillBackground(true);
  // Right edge at 8880 + 1815 = 10695, the same as the browser downloadBrowser adds at 120 with
  // width 10575.
  Command16 = makeButton(Frame5, "Command16", QStringLiteral("关闭下载窗口"), 10815 - 1935, 4080,
                         1815, 375);
  connect(Command16, &QPushButton::clicked, this, &main_zhishu::Command16_Click);
  // Shown and raised by Command15_Click when a newer version is reported.
  Frame5->hide();
}

// A hidden box whose labels and edits carry the window's state: code writes into them, and their
// change signals hand the values to the navigator.
void main_zhishu::buildDebugArea() {
  Frame8 = named(new QGroupBox(QStringLiteral("调试区"), this), QStringLiteral("Frame8"));
  Frame8->setGeometry(twipsRect(0, 0, 6000, 3000));
  Label8 = named(new ui::SignalLabel(Frame8), QStringLiteral("Label8"));
  // PopupInitial is converted with its explicit size, so it need not be null-terminated.
  Label20 =
      named(new ui::SignalLabel(
                QString::fromUtf8(PopupInitial.data(), static_cast<qsizetype>(PopupInitial.size())),
                Frame8),
            QStringLiteral("Label20"));
  Label1 = named(new QLabel(Frame8), QStringLiteral("Label1"));
  Label21 = named(new QLabel(QStringLiteral("此处记录下您的投资计划"), Frame8),
                  QStringLiteral("Label21"));
  Text3 = named(new ui::PlaceholderEdit(kWeekUnset, Frame8), QStringLiteral("Text3"));
  Text4 = named(new ui::PlaceholderEdit(kMonthUnset, Frame8), QStringLiteral("Text4"));
  Text5 = named(new QLineEdit(Frame8), QStringLiteral("Text5"));
  Text6 = named(new QLineEdit(Frame8), QStringLiteral("Text6"));
  Text7 = named(new QLineEdit(Frame8), QStringLiteral("Text7"));
  Text8 = named(new QLineEdit(Frame8), QStringLiteral("Text8"));
  int row = 0;
  // Two per line: row % 2 picks x 120 or 3020 and row / 2 the line, so Text3 at row 4 sits at y
  // 960; the last line ends at 1680 + 315 = 1995, above the buttons at 2160.
  for (QWidget* w : std::initializer_list<QWidget*>{Label8, Label20, Label1, Label21, Text3, Text4,
                                                    Text5, Text6, Text7, Text8}) {
    w->setGeometry(twipsRect(120 + (row % 2) * 2900, 240 + (row / 2) * 360, 2800, 315));
    ++row;
  }
  // Five buttons in one row, 1140 apart.
  Command6 = makeButton(Frame8, "Command6", QStringLiteral("绘图"), 120, 2160, 1095, 375);
  Command15 = makeButton(Frame8, "Command15", QStringLiteral("版本"), 1260, 2160, 1095, 375);
  Command17 = makeButton(Frame8, "Command17", QStringLiteral("投资计划"), 2400, 2160, 1095, 375);
  Command10 = makeButton(Frame8, "Command10", QStringLiteral("释放ini"), 3540, 2160, 1095, 375);
  Command24 = makeButton(Frame8, "Command24", QStringLiteral("修复ini"), 4680, 2160, 1095, 375);
  connect(Command6, &QPushButton::clicked, this, &main_zhishu::Command6_Click);
  connect(Command15, &QPushButton::clicked, this, &main_zhishu::Command15_Click);
  connect(Command17, &QPushButton::clicked, this, &main_zhishu::Command17_Click);
  connect(Command10, &QPushButton::clicked, this, &main_zhishu::Command10_Click);
  // Clears the repair flags, then Command24_Click marks the repair as tried.
  connect(Command24, &QPushButton::clicked, this, [this] {
    userRequest();
    Command24_Click();
  });

  Timer1 = named(new ui::VbTimer(this), QStringLiteral("Timer1"));
  Timer3 = named(new ui::VbTimer(this), QStringLiteral("Timer3"));
  Timer_update = named(new ui::VbTimer(this), QStringLiteral("Timer_update"));
  connect(Timer1, &ui::VbTimer::timer, this, &main_zhishu::Timer1_Timer);
  connect(Timer3, &ui::VbTimer::timer, this, &main_zhishu::Timer3_Timer);
  // Label8_Change sets Timer_update's interval to 20000; Timer_update_Timer disables it after its
  // first tick.
  connect(Timer_update, &ui::VbTimer::timer, this, &main_zhishu::Timer_update_Timer);

  // Label8_Change acts only when the text becomes kUpdateDone.
  connect(Label8, &ui::SignalLabel::changed, this, &main_zhishu::Label8_Change);
  // The state boxes also take what is written into them from outside.
  connect(Label20, &ui::SignalLabel::changed, this, [this](const QString& text) {
    // Skipped while showingState_ is set, so the window's own writes are not sent back to the
    // navigator.
    if (!showingState_) navigator_->setPopupFlag(toStd(text));
  });
  connect(Text3, &QLineEdit::textChanged, this, [this](const QString& text) {
    // The week and month boxes pass core::parseSerial's result; Text5 passes its text as is.
    if (!showingState_) navigator_->setWeekSerial(core::parseSerial(toStd(text)));
  });
  connect(Text4, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (!showingState_) navigator_->setMonthSerial(core::parseSerial(toStd(text)));
  });
  connect(Text5, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (!showingState_) navigator_->setMonthDate(toStd(text));
  });
  // The widgets keep working while the box is hidden.
  Frame8->hide();
}

}  // namespace rongfan::trend
