#include "trend/main_zhishu_window.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>
#include <cmath>

#include "core/indicator_file.h"
#include "platform/browser_view.h"
#include "platform/http_transfer.h"
#include "shell/program.h"
#include "shell/routing_qt.h"
#include "trend/chart_layout.h"
#include "trend/data_file_tools.h"
#include "trend/navigation.h"
#include "trend/unescape.h"
#include "trend/version_answer.h"
#include "ui/chart_widget.h"
#include "ui/placeholder_edit.h"
#include "ui/program_icon.h"
#include "ui/signal_label.h"
#include "ui/status_bar.h"
#include "ui/twips.h"
#include "ui/vb_timer.h"
#include "ui/wait.h"

namespace rongfan::trend {
namespace {

using ui::twips;
using ui::twipsRect;

// Layout in twips.
constexpr int WindowWidth = 15350;
constexpr int ContainerWidth = 15300;
constexpr int ContainerHeight = 9420;
constexpr int ButtonTop = 240;
constexpr int ButtonHeight = 735;

// Frame captions and the greeting.
const QString Greeting = QStringLiteral("欢迎您，");

// A command button whose caption wraps inside the button, as the function
// buttons' two-language captions must; text() stays the caption.
class CaptionButton : public QPushButton {
 public:
  CaptionButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

 protected:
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

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, int left,
                        int top, int width, int height) {
  auto* button = new CaptionButton(caption, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(twipsRect(left, top, width, height));
  return button;
}

template <class W>
W* named(W* widget, const QString& name) {
  widget->setObjectName(name);
  return widget;
}

std::string toStd(const QString& text) { return text.toStdString(); }

// The provider part of an e-mail address: after the at sign, up to the next
// dot ("support@rongfan.example" gives "rongfan").
QString emailProvider(const QString& email) {
  const qsizetype at = email.indexOf(QLatin1Char('@'));
  if (at < 0) return {};
  const QString rest = email.mid(at + 1);
  return rest.left(rest.indexOf(QLatin1Char('.')));
}

}  // namespace

main_zhishu::main_zhishu(shell::Program& program, QWidget* parent)
    : QWidget(parent), program_(program) {
  setObjectName(QStringLiteral("main_zhishu"));
  setWindowTitle(kCaption);
  setWindowIcon(ui::programIcon());

  Frame6 = named(new QWidget(this), QStringLiteral("Frame6"));
  Frame6->setGeometry(twipsRect(0, 0, ContainerWidth, ContainerHeight));

  buildGreeting();
  buildCharts();
  buildPeriodPanel();
  buildDownloadPanel();
  buildDebugArea();

  StatusBar1 = named(new ui::PanelStatusBar(this), QStringLiteral("StatusBar1"));
  StatusBar1->setPanelText(1, QStringLiteral("月K线："));
  StatusBar1->setPanelText(2, QStringLiteral("周K线："));
  StatusBar1->setPanelText(3, QStringLiteral("榕帆股票提醒 http://") +
                                  QString::fromStdString(program_.config().ServiceHost));
  StatusBar1->setPanelText(
      4, QStringLiteral("联系方式 ") + QString::fromStdString(program_.config().SupportEmail));
  StatusBar1->setPanelText(5, QStringLiteral("获取版本号"));
  connect(StatusBar1, &ui::PanelStatusBar::panelClicked, this, &main_zhishu::StatusBar1_PanelClick);

  // The focus holder sits outside the visible area: it takes the focus away
  // from the function buttons without showing a focused control.
  Command1 = named(new QPushButton(this), QStringLiteral("Command1"));
  Command1->setGeometry(-twips(1500), -twips(1500), twips(120), twips(120));
  connect(Command1, &QPushButton::clicked, this, &main_zhishu::Command1_Click);

  Inet2 = new platform::HttpTransfer(this, QStringLiteral("Inet2"));
  Inet3 = new platform::HttpTransfer(this, QStringLiteral("Inet3"));

  navigator_ = std::make_unique<PeriodNavigator>(
      program_.store(), NavigationHooks{
                            [this] { showPeriodState(); },
                            [this] { Command6_Click(); },
                            [this] { Command24_Click(); },
                            [this] { Command10_Click(); },
                            [this](const std::string& text) {
                              program_.dialogs().message(QString::fromStdString(text));
                            },
                        });
  showPeriodState();

  resize(twips(WindowWidth), twips(ContainerHeight) + StatusBar1->sizeHint().height());
}

main_zhishu::~main_zhishu() = default;

// ---------------------------------------------------------------- building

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
    QPushButton* button = makeButton(Frame7, "", QString::fromUtf8(d.caption), d.left, ButtonTop,
                                     next - d.left - 105, ButtonHeight);
    button->setObjectName(name);
    button->setToolTip(QString::fromUtf8(d.tooltip));
    if (d.index > 0) {
      Command3[static_cast<std::size_t>(d.index)] = button;
      const int index = d.index;
      connect(button, &QPushButton::clicked, this, [this, index] { Command3_Click(index); });
    } else if (d.index == 0) {
      Command2 = button;
      connect(button, &QPushButton::clicked, this, &main_zhishu::Command2_Click);
    } else {
      Command5 = button;
      connect(button, &QPushButton::clicked, this, &main_zhishu::Command5_Click);
    }
  }
}

void main_zhishu::buildCharts() {
  using Kind = ui::ChartWidget::Kind;
  auto chart = [this](Kind kind, const char* caption, const char* name, int left, int top,
                      int width, int height) {
    auto* frame = new ui::ChartWidget(kind, QString::fromUtf8(caption), Frame6);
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
  Frame4->setCursorX(MonthCursorX);
  Frame2->setCursorX(MonthCursorX);
  Frame1->setCursorX(WeekCursorX);
  Frame3->setCursorX(WeekCursorX);

  connect(Frame1, &ui::ChartWidget::mouseMoved, this,
          [this](int x, int y, Qt::MouseButtons) { Frame1_MouseMove(x, y); });
  connect(Frame3, &ui::ChartWidget::mouseMoved, this,
          [this](int x, int y, Qt::MouseButtons) { Frame3_MouseMove(x, y); });
  connect(Frame4, &ui::ChartWidget::mouseMoved, this,
          [this](int x, int y, Qt::MouseButtons) { Frame4_MouseMove(x, y); });
  connect(Frame2, &ui::ChartWidget::mouseMoved, this,
          [this](int x, int y, Qt::MouseButtons) { Frame2_MouseMove(x, y); });

  // The level values between the two indicator charts, at their lines' heights.
  auto level = [this](const char* name, const char* text, int levelValue) {
    auto* label = named(new QLabel(QString::fromLatin1(text), Frame6), QString::fromLatin1(name));
    const int y = 6460 + (100 - levelValue) * (IndicatorFrameHeight - 100) / 100 + 100;
    label->setGeometry(twipsRect(4650, y - 105, 255, 210));
    label->setAlignment(Qt::AlignCenter);
    return label;
  };
  Label10 = level("Label10", "85", 85);
  Label11 = level("Label11", "70", 70);
  Label12 = level("Label12", "25", 25);
  Label13 = level("Label13", "10", 10);
}

void main_zhishu::buildPeriodPanel() {
  Frame9 = named(new QGroupBox(QStringLiteral("查看以往预测信号(Change Period)"), Frame6),
                 QStringLiteral("Frame9"));
  Frame9->setGeometry(twipsRect(7000, 2400, 4815, 2295));
  Frame9->setAutoFillBackground(true);
  Frame9->setCursor(Qt::SizeAllCursor);
  Frame9->installEventFilter(this);

  Text2 = named(new QLineEdit(Frame9), QStringLiteral("Text2"));
  Text2->setGeometry(twipsRect(120, 300, 1935, 315));
  // Shown to the user; the week changes only through the buttons.
  Text2->setReadOnly(true);
  Text2->setCursor(Qt::ArrowCursor);
  connect(Text2, &QLineEdit::textChanged, this, &main_zhishu::Text2_Change);

  Command7 = makeButton(Frame9, "Command7", QStringLiteral("向前一个月"), 120, 720, 1455, 435);
  Command8 = makeButton(Frame9, "Command8", QStringLiteral("向后一个月"), 1680, 720, 1455, 435);
  Command9 = makeButton(Frame9, "Command9", QStringLiteral("最新收盘"), 3240, 720, 1455, 435);
  connect(Command7, &QPushButton::clicked, this, &main_zhishu::Command7_Click);
  connect(Command8, &QPushButton::clicked, this, &main_zhishu::Command8_Click);
  connect(Command9, &QPushButton::clicked, this, &main_zhishu::Command9_Click);

  static const char* const tips[] = {"本软件曾在2008年10月31日发出买入信号，点击查看",
                                     "本软件曾在2010年6月25日发出买入信号，点击查看",
                                     "本软件曾在2010年6月25日发出买入信号，点击查看"};
  for (int i = 0; i < 3; ++i) {
    QPushButton* b = makeButton(Frame9, "", QStringLiteral("信号%1").arg(i + 1), 120 + 1560 * i,
                                1260, 1455, 375);
    b->setObjectName(QStringLiteral("Command20_%1").arg(i));
    b->setToolTip(QString::fromUtf8(tips[i]));
    Command20[static_cast<std::size_t>(i)] = b;
    connect(b, &QPushButton::clicked, this, [this, i] { Command20_Click(i); });
  }

  Command23 = makeButton(Frame9, "Command23", QStringLiteral("原始数据"), 120, 1740, 1455, 375);
  Command22 = makeButton(Frame9, "Command22", QStringLiteral("关闭"), 3240, 1740, 1455, 375);
  connect(Command23, &QPushButton::clicked, this, &main_zhishu::Command23_Click);
  connect(Command22, &QPushButton::clicked, this, &main_zhishu::Command22_Click);
  Frame9->hide();
}

void main_zhishu::buildDownloadPanel() {
  Frame5 = named(new QGroupBox(QStringLiteral("下载最新软件"), this), QStringLiteral("Frame5"));
  Frame5->setGeometry(twipsRect((WindowWidth - 10815) / 2, 1190, 10815, 4575));
  Frame5->setAutoFillBackground(true);
  Command16 = makeButton(Frame5, "Command16", QStringLiteral("关闭下载窗口"), 10815 - 1935, 4080,
                         1815, 375);
  connect(Command16, &QPushButton::clicked, this, &main_zhishu::Command16_Click);
  Frame5->hide();
}

void main_zhishu::buildDebugArea() {
  Frame8 = named(new QGroupBox(QStringLiteral("调试区"), this), QStringLiteral("Frame8"));
  Frame8->setGeometry(twipsRect(0, 0, 6000, 3000));
  Label8 = named(new ui::SignalLabel(Frame8), QStringLiteral("Label8"));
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
  for (QWidget* w : std::initializer_list<QWidget*>{Label8, Label20, Label1, Label21, Text3, Text4,
                                                    Text5, Text6, Text7, Text8}) {
    w->setGeometry(twipsRect(120 + (row % 2) * 2900, 240 + (row / 2) * 360, 2800, 315));
    ++row;
  }
  Command6 = makeButton(Frame8, "Command6", QStringLiteral("绘图"), 120, 2160, 1095, 375);
  Command15 = makeButton(Frame8, "Command15", QStringLiteral("版本"), 1260, 2160, 1095, 375);
  Command17 = makeButton(Frame8, "Command17", QStringLiteral("投资计划"), 2400, 2160, 1095, 375);
  Command10 = makeButton(Frame8, "Command10", QStringLiteral("释放ini"), 3540, 2160, 1095, 375);
  Command24 = makeButton(Frame8, "Command24", QStringLiteral("修复ini"), 4680, 2160, 1095, 375);
  connect(Command6, &QPushButton::clicked, this, &main_zhishu::Command6_Click);
  connect(Command15, &QPushButton::clicked, this, &main_zhishu::Command15_Click);
  connect(Command17, &QPushButton::clicked, this, &main_zhishu::Command17_Click);
  connect(Command10, &QPushButton::clicked, this, &main_zhishu::Command10_Click);
  connect(Command24, &QPushButton::clicked, this, &main_zhishu::Command24_Click);

  Timer1 = named(new ui::VbTimer(this), QStringLiteral("Timer1"));
  Timer3 = named(new ui::VbTimer(this), QStringLiteral("Timer3"));
  Timer_update = named(new ui::VbTimer(this), QStringLiteral("Timer_update"));
  connect(Timer1, &ui::VbTimer::timer, this, &main_zhishu::Timer1_Timer);
  connect(Timer3, &ui::VbTimer::timer, this, &main_zhishu::Timer3_Timer);
  connect(Timer_update, &ui::VbTimer::timer, this, &main_zhishu::Timer_update_Timer);

  connect(Label8, &ui::SignalLabel::changed, this, &main_zhishu::Label8_Change);
  // The state boxes also take what is written into them from outside.
  connect(Label20, &ui::SignalLabel::changed, this, [this](const QString& text) {
    if (!showingState_) navigator_->setPopupFlag(toStd(text));
  });
  connect(Text3, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (!showingState_) navigator_->setWeekSerial(core::parseSerial(toStd(text)));
  });
  connect(Text4, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (!showingState_) navigator_->setMonthSerial(core::parseSerial(toStd(text)));
  });
  connect(Text5, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (!showingState_) navigator_->setMonthDate(toStd(text));
  });
  Frame8->hide();
}

// The state boxes show the navigator's state; their own change handlers
// stay quiet meanwhile.
void main_zhishu::showPeriodState() {
  const PeriodState& s = navigator_->state();
  const bool wasShowing = showingState_;
  showingState_ = true;
  Text3->setText(s.weekSerial ? QString::number(*s.weekSerial) : kWeekUnset);
  Text4->setText(s.monthSerial ? QString::number(*s.monthSerial) : kMonthUnset);
  Text5->setText(QString::fromStdString(s.monthDate));
  Text2->setText(QString::fromStdString(s.weekDate));
  Label20->setText(QString::fromStdString(s.popupFlag));
  Command9->setEnabled(s.newestEnabled);
  showingState_ = wasShowing;
}

// ---------------------------------------------------------------- load and window events

void main_zhishu::Form_Load() {
  if (loaded_) return;
  loaded_ = true;
  const QPointer<main_zhishu> self(this);
  Frame9->hide();
  Frame4->setGeometry(twipsRect(60, 1190, 4575, CloseFrameHeight));
  navigator_->setPopupFlag(std::string(PopupSuppressed));
  Command9_Click();
  if (!self) return;
  Timer1->setInterval(500);
  Timer3->setInterval(500);
  Label1->setText(QString::fromStdString(program_.LoginUser));

  resize(twips(WindowWidth), height());
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    const int left = std::max(0, (area.width() - width()) / 2);
    const int top = std::max(0, (area.height() - height() - twips(600)) / 2);
    move(left, top);
  }
  Frame5->move((width() - Frame5->width()) / 2, Frame5->y());
  StatusBar1->setPanelWidthsPercent(ui::PanelStatusBar::DefaultPercents, width());
}

void main_zhishu::Form_Activate() {
  Frame7->setTitle(Greeting + QString::fromStdString(program_.LoginUser));
}

void main_zhishu::Form_Resize() {
  if ((windowState() & Qt::WindowMinimized) && shell::canHideIntoTray(program_)) {
    // Minimising sends the program to the tray.
    shell::setCurrentWindow(program_, QStringLiteral("main_zhishu"));
    hideUpdateWindow();
    shell::hideIntoTray(this);
    return;
  }
  Frame6->move((width() - Frame6->width()) / 2 - twips(50), Frame6->y());
}

bool main_zhishu::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) Form_Activate();
  return QWidget::event(event);
}

void main_zhishu::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!loaded_) Form_Load();
}

void main_zhishu::closeEvent(QCloseEvent* event) {
  // The window lives as long as the program; closing only hides it.
  event->ignore();
  hide();
}

void main_zhishu::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int barHeight = StatusBar1->sizeHint().height();
  StatusBar1->setGeometry(0, height() - barHeight, width(), barHeight);
  Form_Resize();
}

void main_zhishu::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized) &&
      shell::canHideIntoTray(program_)) {
    Form_Resize();
  }
}

bool main_zhishu::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Frame9) {
    if (event->type() == QEvent::MouseButtonPress) {
      const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
      Frame9_MouseDown(p.x() * ui::kTwipsPerPixel, p.y() * ui::kTwipsPerPixel);
      return true;
    }
    if (event->type() == QEvent::MouseMove) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      const QPoint p = mouse->position().toPoint();
      Frame9_MouseMove(mouse->buttons(), p.x() * ui::kTwipsPerPixel, p.y() * ui::kTwipsPerPixel);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- charts and navigation

void main_zhishu::Command6_Click() {
  Frame1->setCursorX(WeekCursorX);
  Frame3->setCursorX(WeekCursorX);
  Frame4->setCursorX(MonthCursorX);
  Frame2->setCursorX(MonthCursorX);

  const PeriodState& s = navigator_->state();
  std::optional<std::string> weekDate;
  if (!Text2->text().isEmpty()) weekDate = toStd(Text2->text());
  ChartLayout layout = computeChartLayout(program_.store(), s.monthSerial, s.weekSerial, weekDate);
  if (layout.status != LayoutStatus::Ok) {
    // The file cannot give a chart: ask for a repair rather than draw half.
    Command24_Click();
    return;
  }
  if (!s.monthSerial) navigator_->setMonthSerial(layout.month.newest);
  if (!s.weekSerial) navigator_->setWeekSerial(layout.week.newest);

  auto month = std::make_shared<const PeriodChart>(std::move(layout.month));
  auto week = std::make_shared<const PeriodChart>(std::move(layout.week));
  Frame4->setChart(month);
  Frame2->setChart(month);
  Frame1->setChart(week);
  Frame3->setChart(week);

  Text6->setText(QString::fromStdString(layout.text6));
  Text7->setText(QString::fromStdString(layout.text7));
  Text8->setText(QString::fromStdString(layout.text8));
  if (layout.panel1) StatusBar1->setPanelText(1, QString::fromStdString(*layout.panel1));
  StatusBar1->setPanelText(2, QString::fromStdString(layout.panel2));
}

void main_zhishu::Command7_Click() { navigator_->backOneMonth(); }
void main_zhishu::Command8_Click() { navigator_->forwardOneMonth(); }
void main_zhishu::Command9_Click() { navigator_->newestClose(); }
void main_zhishu::Command20_Click(int index) { navigator_->jumpToSignal(index); }

void main_zhishu::Text2_Change() {
  if (showingState_) return;
  navigator_->setWeekDate(toStd(Text2->text()));
}

void main_zhishu::Command22_Click() {
  const QPointer<main_zhishu> self(this);
  Frame9->hide();
  ui::pumpEvents();
  if (!self) return;
  if (Command9->isEnabled()) Command9_Click();
}

void main_zhishu::Frame9_MouseDown(int x, int y) { frame9Press_ = QPoint(x, y); }

void main_zhishu::Frame9_MouseMove(Qt::MouseButtons buttons, int x, int y) {
  if (!(buttons & Qt::LeftButton)) return;
  Frame9->move(Frame9->x() + twips(x - frame9Press_.x()),
               Frame9->y() + twips(y - frame9Press_.y()));
}

// ---------------------------------------------------------------- hover

void main_zhishu::Frame1_MouseMove(int x, int) { weeklyHover(x); }
void main_zhishu::Frame3_MouseMove(int x, int) { weeklyHover(x); }
void main_zhishu::Frame4_MouseMove(int x, int y) {
  monthlyHover(Frame4, x, y, kHoverCaption + QLatin1Char(' '));
}
void main_zhishu::Frame2_MouseMove(int x, int y) { monthlyHover(Frame2, x, y, kHoverCaption); }

void main_zhishu::weeklyHover(int x) {
  if (x > WeekCursorX) x = WeekCursorX + 50;
  Frame1->setCursorX(x);
  Frame3->setCursorX(x);
  const int monthX = static_cast<int>(std::lround(x * 1200.0 / WeekCursorX + 3200));
  Frame4->setCursorX(monthX);
  Frame2->setCursorX(monthX);
  const int n = 130 - static_cast<int>(std::floor((WeekCursorX - x) / 100.0 + 0.5));
  const QString text = Frame1->dotTooltip(n);
  Text6->setText(text);
  setWindowTitle(kHoverCaption + QLatin1Char(' ') + text.mid(7));
}

void main_zhishu::monthlyHover(ui::ChartWidget* frame, int x, int y, const QString& prefix) {
  // Over a dot: that dot's own text.
  const int dot = frame->dotAt(QPoint(x, y));
  if (x > MonthCursorX) x = MonthCursorX + 25;
  Frame4->setCursorX(x);
  Frame2->setCursorX(x);
  const int n = 130 - static_cast<int>(std::floor((MonthCursorX - x) / 50.0 + 0.5));
  const QString text = Frame4->dotTooltip(n);
  Text6->setText(text);
  setWindowTitle(prefix + text.mid(7));
  if (dot >= 0) Text6->setText(frame->dotTooltip(dot));
}

void main_zhishu::Timer1_Timer() {
  Frame1->setBuyMarkColour(Frame1->buyMarkColour() == Red ? Yellow : Red);
}

// ---------------------------------------------------------------- function buttons

QString main_zhishu::guestQuestion() {
  return QStringLiteral(
      "请登录后访问此模块！\r\n"
      "由于您现在是游客身份，故无法访问【自选股管理以及股价短信预警】。\r\n"
      "注：榕帆做为目前国内最大的手机短信免费预警平台，利用飞信平台\r\n"
      "发送免费预警短信，响应速度极快，移动联通电信用户均可免费注册。\r\n"
      "我们承诺将妥善的保护好用户隐私，防止广告信息骚扰！\r\n"
      "请确定是否要登录或注册？");
}

QString main_zhishu::serviceAddress(const QString& path) const {
  return QStringLiteral("http://") + QString::fromStdString(program_.config().ServiceHost) + path;
}

void main_zhishu::Command3_Click(int index) {
  Command1->setFocus();
  switch (index) {
    case 1: {
      const std::string& user = program_.LoginUser;
      if (user != "游客" && !user.empty() && user != "guest") {
        openWebPage(serviceAddress(QStringLiteral("/gegu/login_yanzheng.asp?vb6=")) +
                        QString::fromStdString(program_.LoginToken) +
                        QStringLiteral("&from=index.asp"),
                    QStringLiteral("榕帆股票软件(自选股管理以及短信提醒设置)"));
      } else if (program_.dialogs().question(guestQuestion(), QStringLiteral("榕帆股票软件"))) {
        Command5_Click();
      }
      break;
    }
    case 2:
      openWebPage(serviceAddress(QStringLiteral("/dapan/")),
                  QStringLiteral("榕帆股票软件(历史预测结果展示)"));
      break;
    case 3: {
      QPointer<QWidget> quotes = program_.window("main_hangqing");
      if (!quotes) break;
      quotes->show();
      quotes->activateWindow();
      quotes->setFocus();
      shell::setCurrentWindow(program_, QStringLiteral("main_hangqing"));
      hideUpdateWindow();
      hide();
      break;
    }
    case 4:
      openWebPage(serviceAddress(QStringLiteral("/dh/liuyan_xianshi.asp")),
                  QStringLiteral("榕帆股票软件(最新公告)"));
      break;
    case 5:
      // The panel's own flag: the window may be hidden meanwhile.
      Frame9->setVisible(Frame9->isHidden());
      if (!Frame9->isHidden()) Frame9->raise();
      break;
    case 6: {
      const std::string& dir = program_.DataDir();
      if (!releasePrinciple(dir)) {
        program_.dialogs().message(QString::fromStdString(unwritableDataMessage(dir)));
        break;
      }
      const QString path = QString::fromStdString(principlePath(dir));
      if (!program_.launcher().openText(path)) {
        program_.dialogs().message(QStringLiteral("无法打开文件 ") + path);
      }
      break;
    }
    case 8:
      openWebPage(serviceAddress(QStringLiteral("/img.asp?src=dapan")),
                  QStringLiteral("榕帆股票软件(大盘未来五年走势预测)"));
      break;
    case 9:
      openWebPage(serviceAddress(QStringLiteral("/guestbook/")),
                  QStringLiteral("榕帆股票软件(建议与反馈)"));
      break;
    case 10:
      openWebPage(serviceAddress(QStringLiteral("/mysql/daima.htm")),
                  QStringLiteral("榕帆股票软件(个股诊断与综合查询)"));
      break;
    case 11: {
      QPointer<QWidget> academy = program_.window("main1");
      if (!academy) break;
      academy->show();
      shell::setCurrentWindow(program_, QStringLiteral("main1"));
      hideUpdateWindow();
      hide();
      break;
    }
    default:
      break;
  }
}

void main_zhishu::openWebPage(const QString& address, const QString& caption) {
  QPointer<QWidget> web = program_.window("main_jilu1");
  if (!web) return;
  web->show();
  if (auto* box = web->findChild<QLineEdit*>(QStringLiteral("Text1"))) box->setText(address);
  if (!web) return;
  web->setWindowTitle(caption);
  shell::setCurrentWindow(program_, QStringLiteral("main_jilu1"));
  hideUpdateWindow();
  hide();
}

void main_zhishu::hideUpdateWindow() {
  if (QWidget* update = program_.existingWindow("main_gengxin")) update->hide();
}

void main_zhishu::Command2_Click() {
  Command1->setFocus();
  QPointer<QWidget> update = program_.window("main_gengxin");
  if (!update) return;
  update->show();
  if (!update) return;
  update->raise();
  update->activateWindow();
}

void main_zhishu::Command5_Click() {
  hideUpdateWindow();
  hide();
  // Without a login window, logging out leaves the program in the tray.
  QPointer<QWidget> login = program_.window("login");
  if (!login) return;
  login->show();
  if (!login) return;
  if (auto* diyici = login->findChild<QLineEdit*>(QStringLiteral("diyici"))) {
    diyici->setText(QStringLiteral("n"));
  }
  shell::setCurrentWindow(program_, QStringLiteral("login"));
}

// ---------------------------------------------------------------- files and data

void main_zhishu::Command1_Click() { Command23_Click(); }

void main_zhishu::Command23_Click() {
  const QString path = QString::fromStdString(indicatorPath(program_.DataDir()));
  if (!program_.launcher().openText(path)) {
    program_.dialogs().message(QStringLiteral("无法打开文件 ") + path);
  }
}

// Failure shows in the newest close that asked for it: the file stays
// unreadable and the user is told so there.
void main_zhishu::Command10_Click() { releaseIniFiles(program_.DataDir()); }

void main_zhishu::Command24_Click() {
  const QPointer<main_zhishu> self(this);
  program_.dialogs().message(QStringLiteral("本地缓存数据错误,现在开始修复数据吗？"));
  if (!self) return;
  Command2_Click();
  QWidget* update = program_.existingWindow("main_gengxin");
  if (!update) return;
  if (auto* state = update->findChild<ui::SignalLabel*>(QStringLiteral("Label1"))) {
    state->setText(QString());
    state->setText(QStringLiteral("修复"));
  }
}

void main_zhishu::Command17_Click() {
  Label21->setText(QStringLiteral("\r\n\r\n在此处记录下您的投资计划"));
  std::string answer;
  try {
    Inet3->setProtocol(platform::HttpTransfer::kProtocolHttp);
    Inet3->setRequestTimeout(10);
    answer = Inet3->openUrl(toStd(serviceAddress(QStringLiteral("/gegu/gupiao_jihua_.asp"))));
  } catch (const std::exception&) {
    // A failed fetch is an empty plan.
  }
  Label21->setText(QString::fromStdString(decodePlan(answer)));
}

// ---------------------------------------------------------------- version check and status bar

platform::BrowserView* main_zhishu::downloadBrowser() {
  // Made on first use: the program starts without the browser engine.
  if (!WebBrowser1) {
    WebBrowser1 = program_.createBrowser(Frame5);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    WebBrowser1->setSilent(true);
    WebBrowser1->setGeometry(twipsRect(120, 240, 10575, 3735));
    WebBrowser1->show();
  }
  return WebBrowser1;
}

void main_zhishu::Command15_Click() {
  const QPointer<main_zhishu> self(this);
  StatusBar1->setPanelText(5, QStringLiteral("通讯中"));
  ui::pumpEvents();
  if (!self) return;

  std::string answer;
  try {
    Inet2->setProtocol(platform::HttpTransfer::kProtocolHttp);
    Inet2->setRequestTimeout(6);
    answer = Inet2->openUrl(toStd(serviceAddress(QStringLiteral("/houtai/rongfan_ver.asp"))));
  } catch (const std::exception&) {
    // No answer: the check fails below.
  }

  const VersionAnswer version = classifyVersionAnswer(answer);
  switch (version.kind) {
    case VersionAnswer::Kind::Current:
      StatusBar1->setPanelText(
          5, QStringLiteral("版本 V") +
                 QString::fromUtf8(RunningVersion.data(),
                                   static_cast<qsizetype>(RunningVersion.size())));
      break;
    case VersionAnswer::Kind::NewVersion: {
      StatusBar1->setPanelText(5, QStringLiteral("请下载新版本"));
      downloadBrowser()->navigate(QStringLiteral("about:"));
      shell::incrementCounter(program_, "jihuo");
      if (!self) return;
      program_.dialogs().message(QString::fromStdString(newVersionMessage(version.newVersion)));
      if (!self) return;
      shell::incrementCounter(program_, "new_v_down");
      if (!self) return;
      const QString page = serviceAddress(QStringLiteral("/html/down.htm"));
      downloadBrowser()->navigate(QStringLiteral("about:请稍等，正在转到下载页面。。。。。<br> ") +
                                  page);
      ui::pumpEvents();
      if (!self) return;
      Frame5->show();
      Frame5->raise();
      downloadBrowser()->navigate(page);
      break;
    }
    case VersionAnswer::Kind::Failed:
      shell::incrementCounter(program_, "jihuo");
      if (!self) return;
      StatusBar1->setPanelText(5, QStringLiteral("通讯失败"));
      break;
  }
}

void main_zhishu::Command16_Click() { Frame5->hide(); }

void main_zhishu::StatusBar1_PanelClick(int index) {
  const QPointer<main_zhishu> self(this);
  // Each test reads the panel afresh: a check run by an earlier one changes
  // what the later ones see.
  QString text = StatusBar1->panelText(index);
  if (text == QStringLiteral("请下载新版本") || text == QStringLiteral("获取版本号")) {
    Command15_Click();
    if (!self) return;
  }
  text = StatusBar1->panelText(index);
  if (text.contains(QStringLiteral("通讯失败"))) {
    program_.dialogs().message(QStringLiteral("版本查询时发生通讯故障，开始重新查询？"));
    if (!self) return;
    Command15_Click();
    if (!self) return;
  }
  text = StatusBar1->panelText(index);
  // The home address need not hold "rongfan" (any ServiceHost may be set):
  // the texts of panels 3 and 4 serve as well.
  const QString provider = emailProvider(QString::fromStdString(program_.config().SupportEmail));
  if (text.contains(QLatin1Char('V')) || text.contains(QStringLiteral("rongfan")) ||
      (!provider.isEmpty() && text.contains(provider)) ||
      text.startsWith(QStringLiteral("榕帆股票提醒")) ||
      text.startsWith(QStringLiteral("联系方式"))) {
    if (QPointer<QWidget> about = program_.window("guanyu")) {
      about->setVisible(!about->isVisible());
    }
    if (!self) return;
  }
  text = StatusBar1->panelText(index);
  if (text.contains(QStringLiteral("最新收盘")) || text.contains(QStringLiteral("上证指数"))) {
    if (!Frame9->isHidden()) {
      Command22_Click();
    } else {
      Frame9->show();
      Frame9->raise();
    }
  }
}

// ---------------------------------------------------------------- signals and timers

void main_zhishu::Label8_Change() {
  if (Label8->text() != kUpdateDone) return;
  navigator_->setPopupFlag(std::string(PopupSuppressed));
  Command9_Click();
  Timer_update->setInterval(20000);
}

void main_zhishu::Timer3_Timer() {
  const QPointer<main_zhishu> self(this);
  // Once per run: stopped before the fetch, which blocks and may run events.
  Timer3->setEnabled(false);
  Command17_Click();
  if (!self) return;
  Command2_Click();
}

void main_zhishu::Timer_update_Timer() {
  // One automatic check per run; later updates give the stopped timer a new
  // interval, but it does not tick again.
  Timer_update->setEnabled(false);
  Command15_Click();
}

}  // namespace rongfan::trend
