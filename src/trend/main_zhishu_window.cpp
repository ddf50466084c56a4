// The main window itself: its construction from the parts, loading at the
// first show, and its window events. The parts are laid out in
// main_zhishu_charts_qt.cpp and main_zhishu_buttons_qt.cpp; the controls'
// handlers are in main_zhishu_navigation_qt.cpp and main_zhishu_commands_qt.cpp.
#include "trend/main_zhishu_window.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "platform/http_transfer.h"
#include "shell/program.h"
#include "shell/routing_qt.h"
#include "trend/chart_layout.h"
#include "trend/chart_widget.h"
#include "trend/main_zhishu_parts.h"
#include "trend/navigation.h"
#include "ui/program_icon.h"
#include "ui/status_bar.h"
#include "ui/vb_timer.h"

namespace rongfan::trend {

using namespace zhishu;

main_zhishu::main_zhishu(shell::Program& program, QWidget* parent)
    : QWidget(parent), program_(program) {
  setObjectName(QStringLiteral("main_zhishu"));
  setWindowTitle(kCaption);
  setWindowIcon(ui::programIcon());

  // Frame6 is made before the builders, which place parts in it; the legend is one of them.
  Frame6 = named(new QWidget(this), QStringLiteral("Frame6"));
  Frame6->setGeometry(twipsRect(0, 0, ContainerWidth, ContainerHeight));

  buildGreeting();
  buildCharts();
  buildPeriodPanel();
  buildDownloadPanel();
  buildDebugArea();
  buildStatusBar();
  // buildReadingAids must come last: it uses StatusBar1, Frame8, Text2 and the period buttons made
  // by the earlier builders.
  buildReadingAids();

  // The focus holder sits outside the visible area: it takes the focus away
  // from the function buttons without showing a focused control.
  Command1 = named(new QPushButton(this), QStringLiteral("Command1"));
  // Negative pixel offsets put the focus holder outside the widget.
  Command1->setGeometry(-twips(1500), -twips(1500), twips(120), twips(120));
  connect(Command1, &QPushButton::clicked, this, &main_zhishu::Command1_Click);

  Inet2 = new platform::HttpTransfer(this, QStringLiteral("Inet2"));
  Inet3 = new platform::HttpTransfer(this, QStringLiteral("Inet3"));

  // The hooks are given in field order: changed, redraw, repair, release and message. Reordering
  // them would wire the wrong callbacks.
  navigator_ = std::make_unique<PeriodNavigator>(
      program_.store(), NavigationHooks{
                            [this] { showPeriodState(); },
                            [this] { Command6_Click(); },
                            [this] { return repairDamagedFile(); },
                            [this] { return releaseForNewestClose(); },
                            [this](const std::string& text) {
                              program_.dialogs().message(QString::fromStdString(text));
                            },
                        });
  // The boxes are filled at once; with nothing set yet they show the unset captions.
  showPeriodState();

  // The status bar's own pixel height is added below the container.
  resize(twips(WindowWidth), twips(ContainerHeight) + StatusBar1->sizeHint().height());
}

main_zhishu::~main_zhishu() = default;

// ---------------------------------------------------------------- load and window events

void main_zhishu::Form_Load() {
  // Form_Load is callable directly as well as from showEvent, so it guards itself.
  if (loaded_) return;
  loaded_ = true;
  // The newest close can show messages and run repairs, during which the window may go away.
  const QPointer<main_zhishu> self(this);
  Frame9->hide();
  Frame4->setGeometry(twipsRect(60, 1190, 4575, CloseFrameHeight));
  // The suppressed flag keeps "已经是本周" quiet at start-up. newestClose restores the allowed flag
  // when it ends.
  navigator_->setPopupFlag(std::string(PopupSuppressed));
  Command9_Click();
  if (!self) return;
  Timer1->setInterval(500);
  Timer3->setInterval(500);
  Label1->setText(QString::fromStdString(program_.LoginUser));

  resize(twips(WindowWidth), height());
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    // The window is centred with 600 twips taken off vertically, which lifts it. Clamping at 0
    // keeps the top-left corner on screen when the window is larger than the screen.
    const int left = std::max(0, (area.width() - width()) / 2);
    const int top = std::max(0, (area.height() - height() - twips(600)) / 2);
    move(left, top);
  }
  // The download panel is centred horizontally and keeps its y.
  Frame5->move((width() - Frame5->width()) / 2, Frame5->y());
  StatusBar1->setPanelWidthsPercent(ui::PanelStatusBar::DefaultPercents, width());
}

void main_zhishu::Form_Activate() {
  // The greeting is rewritten on every activation, so a changed LoginUser shows.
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
  // When not going to the tray, the container is recentred and shifted 50 twips left.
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
  // The window lives as long as the program; closing only hides it into the
  // tray. Without a tray icon to come back by, closing it ends the program.
  event->ignore();
  if (!shell::canHideIntoTray(program_)) {
    shell::exitProgram(program_);
    return;
  }
  hide();
}

void main_zhishu::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int barHeight = StatusBar1->sizeHint().height();
  // The status bar is pinned to the bottom edge before the rest reacts.
  StatusBar1->setGeometry(0, height() - barHeight, width(), barHeight);
  Form_Resize();
}

void main_zhishu::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A state change alone also reaches the tray path, since minimising the window may not resize
  // it.
  if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized) &&
      shell::canHideIntoTray(program_)) {
    Form_Resize();
  }
}

bool main_zhishu::eventFilter(QObject* watched, QEvent* event) {
  // A left click on the data's age opens the update window. The event is consumed.
  if (watched == Label_riqi && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    Command2_Click();
    return true;
  }
  // Frame9's press and move are converted from pixels to twips for the drag handlers and consumed,
  // so the group box itself never sees them.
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

}  // namespace rongfan::trend
