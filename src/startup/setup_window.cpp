/*
 * Runs the start-up window. The first show queues Form_Load. Form_Load reports the data folder and
 * the system width, then either hands over at once when the marker file is present or arms timer1
 * for a first check. timer1_Timer runs the three hidden probes in order and reads their y/n flags
 * from Label2. It then hands over through Command1_Click; on the first failure of a run it writes
 * and registers the components through Command2_Click, which re-arms the check, and later failures
 * only report. handedOver_ decides whether closing the window ends the application.
 */
#include "startup/setup_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QSysInfo>
#include <algorithm>
#include <string>

#include "core/data_dir.h"
#include "shell/program.h"
#include "shell/program_windows_qt.h"
#include "startup/component_check.h"
#include "ui/program_icon.h"
#include "ui/twips.h"
#include "ui/wait.h"
#include "ui/wrap_label.h"

namespace rongfan::startup {

namespace {

// Flag texts written into Label2 and compared back by exact match, so any text other than kYes
// counts as not passed.
const QString kYes = QStringLiteral("y");
const QString kNo = QStringLiteral("n");
// Timer2_Timer only adds dots while the status line contains this phrase, so replacing the status
// text ends the animation.
const QString kChecking = QStringLiteral("正在进行组件初始化检测");
const QString kDot = QStringLiteral("。");
// After eight dots the animation starts again from one dot.
constexpr int kDotsBeforeWrap = 8;

// Delays for timer1: the first check after the load, and the re-check after a registration has
// started.
constexpr int kFirstCheckMs = 500;
constexpr int kRecheckMs = 2000;
constexpr int kAnimationMs = 300;

// Appended straight to the data folder string with no separator put in between.
constexpr const char* kMarkerFile = "err.txt";

// The label is a child of parent, so Qt deletes it together with its parent.
QLabel* label(QWidget* parent, const QString& name, const QString& text, QRect where) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  l->setGeometry(where);
  return l;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption, QRect where) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QLatin1String(name));
  b->setGeometry(where);
  return b;
}

// Program strings are held as UTF-8 std::string and are converted here for display.
QString text(const std::string& utf8) { return QString::fromStdString(utf8); }

}  // namespace

// Builds the fixed-size layout in twips and wires the buttons and timers to their handlers; no
// checking starts until the first show.
setup::setup(shell::Program& program, QWidget* parent) : QWidget(parent), program_(program) {
  setObjectName(QStringLiteral("setup"));
  setWindowTitle(QStringLiteral("榕帆股票软件(初始化)"));
  setFixedSize(ui::twips(6060), ui::twips(2685));

  const QString dot = QStringLiteral(".");
  // A long data folder wraps onto more lines rather than being cut.
  Label1[0] = new ui::WrapLabel(dot, this);
  Label1[0]->setObjectName(QStringLiteral("Label1_0"));
  Label1[0]->setGeometry(ui::twipsRect(120, 120, 5820, 255));
  // The result labels of tests 1 and 2 lie in the log's place and stay hidden, but the tests still
  // write to them.
  Label1[1] = label(this, QStringLiteral("Label1_1"), dot, ui::twipsRect(120, 480, 2800, 900));
  Label1[2] = label(this, QStringLiteral("Label1_2"), dot, ui::twipsRect(3060, 480, 2800, 900));
  Label1[1]->hide();
  Label1[2]->hide();
  // The log can outgrow its place (long folder names): it scrolls, and
  // follows its newest line.
  auto* logArea = new QScrollArea(this);
  logArea->setObjectName(QStringLiteral("logArea"));
  logArea->setGeometry(ui::twipsRect(120, 450, 5820, 1290));
  logArea->setFrameShape(QFrame::NoFrame);
  logArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  logArea->setWidgetResizable(true);
  logArea->viewport()->setAutoFillBackground(false);
  // The scroll area resizes its widget to its own width and has no horizontal bar, so long log
  // lines wrap and only make the label taller.
  Label1[3] = label(logArea, QStringLiteral("Label1_3"), QString(), QRect());
  Label1[3]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Label1[3]->setWordWrap(true);
  logArea->setWidget(Label1[3]);
  QScrollBar* logBar = logArea->verticalScrollBar();
  // Each time the log grows, the scroll range changes and the bar jumps to its new maximum, which
  // keeps the newest line in view.
  connect(logBar, &QScrollBar::rangeChanged, logBar,
          [logBar](int, int max) { logBar->setValue(max); });

  Label3 = label(this, QStringLiteral("Label3"), QString(), ui::twipsRect(120, 1800, 4560, 255));
  // The four flag labels sit 285 twips apart: flag i is at 4800 + i * 285, so flag 3 is at 5655.
  for (int i = 0; i < 4; ++i) {
    Label2[static_cast<std::size_t>(i)] = label(this, QStringLiteral("Label2_%1").arg(i), dot,
                                                ui::twipsRect(4800 + i * 285, 1800, 255, 255));
  }

  Command1 =
      button(this, "Command1", QStringLiteral("开始登录"), ui::twipsRect(120, 2160, 1800, 405));
  Command2 =
      button(this, "Command2", QStringLiteral("组件注册"), ui::twipsRect(2130, 2160, 1800, 405));
  Command5 =
      button(this, "Command5", QStringLiteral("组件删除"), ui::twipsRect(4140, 2160, 1800, 405));
  // The test buttons overlap Command1's place but stay hidden; timer1_Timer clicks them from code.
  Command3 = button(this, "Command3", QStringLiteral("测1"), ui::twipsRect(120, 2160, 600, 405));
  Command4 = button(this, "Command4", QStringLiteral("测2"), ui::twipsRect(780, 2160, 600, 405));
  Command6 = button(this, "Command6", QStringLiteral("测3"), ui::twipsRect(1440, 2160, 600, 405));
  Command3->hide();
  Command4->hide();
  Command6->hide();

  Timer2 = new ui::VbTimer(this, true, kAnimationMs);
  Timer2->setObjectName(QStringLiteral("Timer2"));
  // Armed by the load and by the registration.
  timer1 = new ui::VbTimer(this);
  timer1->setObjectName(QStringLiteral("timer1"));

  connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
  connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
  connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
  connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
  connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
  connect(Command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
  connect(Timer2, &ui::VbTimer::timer, this, [this] { Timer2_Timer(); });
  connect(timer1, &ui::VbTimer::timer, this, [this] { timer1_Timer(); });
}

// Each show before the load has run queues Form_Load; a second queued call returns at once on its
// loaded_ test.
void setup::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // After the show has finished: the load may hide the window again, which
  // must not happen inside its own show.
  if (!loaded_) QMetaObject::invokeMethod(this, &setup::Form_Load, Qt::QueuedConnection);
}

void setup::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  if (!handedOver_) QCoreApplication::exit(0);
}

// loaded_ is set before any work, so further queued calls return at once.
void setup::Form_Load() {
  if (loaded_) return;
  loaded_ = true;
  setWindowIcon(ui::programIcon());
  // Centres the whole frame, title bar included, on the primary screen's available area; with no
  // primary screen the window stays where it is.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }

  const std::string& dataDir = program_.DataDir();
  QString line = QStringLiteral("目录\"") + text(dataDir) + QStringLiteral("\"");
  // The line records one of three outcomes: the folder already exists, it was created now, or it
  // could not be created. The steps after it run in every case.
  if (QFileInfo(text(dataDir)).isDir()) {
    line += QStringLiteral("存在；");
  } else if (core::ensureDirectory(dataDir)) {
    line += QStringLiteral("不存在，已经创建；");
  } else {
    line += QStringLiteral("不存在，无法创建；");
  }
  // The width of the running system, not of this build.
  if (QSysInfo::currentCpuArchitecture().contains(QLatin1String("64"))) {
    line += QStringLiteral("操作系统64位。");
    // Command2_Click and Command5_Click read Label2[0] later to choose the component folder.
    Label2[0]->setText(kYes);
  } else {
    line += QStringLiteral("操作系统32位。");
    Label2[0]->setText(kNo);
  }
  Label1[0]->setText(line);
  // Must come after setText, because the needed height depends on the new text.
  showWholeFirstLine();

  // The marker is removed before the hand-over, so each marker skips the check only once.
  const QString marker = text(dataDir + kMarkerFile);
  if (QFileInfo::exists(marker)) {
    Label3->setText(QStringLiteral("无需检测，转到登录界面。。。\r\n"));
    QFile::remove(marker);
    Command1_Click();
  } else {
    // The check runs 500 ms after the load; the status text set next is the one Timer2 animates.
    armCheck(kFirstCheckMs);
    Label3->setText(kChecking);
  }
  // Reset in both branches, so it counts only the failed checks since this load.
  failures_ = 0;
}

// Does nothing when the text already fits or the log area cannot be found. Otherwise the first
// line takes its height for its width, and the log's top moves to 60 twips below it while the
// log's bottom stays put. The height is clamped at 0. Since QRect::bottom is top + height - 1, a
// bottom of 120 and a top of 40 give a height of 81.
void setup::showWholeFirstLine() {
  auto* log = findChild<QScrollArea*>(QStringLiteral("logArea"));
  const int needed = Label1[0]->heightForWidth(Label1[0]->width());
  if (needed <= Label1[0]->height() || log == nullptr) return;
  const int logBottom = log->geometry().bottom();
  Label1[0]->resize(Label1[0]->width(), needed);
  const int logTop = Label1[0]->geometry().bottom() + ui::twips(60);
  log->setGeometry(log->x(), logTop, log->width(), std::max(0, logBottom - logTop + 1));
}

// For example, three dots become four, and at eight dots the text goes back to the phrase with one
// dot. A status without the phrase is left as it is.
void setup::Timer2_Timer() {
  QString status = Label3->text();
  if (!status.contains(kChecking)) return;
  status += kDot;
  if (status == kChecking + kDot.repeated(kDotsBeforeWrap)) status = kChecking + kDot;
  Label3->setText(status);
}

// Disables itself, so each arming runs the check only once, and turns the dot animation on. Flags
// 1 to 3 are cleared so that the window shows the tests running again.
void setup::timer1_Timer() {
  Timer2->setEnabled(true);
  timer1->setEnabled(false);
  for (std::size_t i = 1; i <= 3; ++i) Label2[i]->clear();

  // The probes run in a fixed order, and events are pumped after each one so its result is painted
  // before the next probe runs.
  Command3_Click();
  ui::pumpEvents();
  Command4_Click();
  ui::pumpEvents();
  Command6_Click();
  ui::pumpEvents();

  // Passing needs either transfer flag plus the status-bar flag. Flags y, n, y pass; flags n, n, y
  // or y, y, n fail.
  const bool transfer = Label2[1]->text() == kYes || Label2[2]->text() == kYes;
  const bool commonControls = Label2[3]->text() == kYes;
  const QString contact = text(program_.config().SupportContact);
  if (transfer && commonControls) {
    appendLog(QStringLiteral("组件可用，开始登录程序。。。\r\n"));
    program_.dialogs().message(QStringLiteral("恭喜！初始化检测成功。\r\n"
                                              "开始登录榕帆公益软件......\r\n"
                                              "有问题请随时与我联系QQ") +
                               contact);
    Command1_Click();
  } else {
    // failures_ chooses the path. The first failure logs the problem and starts registration,
    // which re-arms this check 2 s later; any later failure only logs and shows a message.
    ++failures_;
    // Without the common controls both components are named, else only the
    // transfer control.
    const QString missing = commonControls ? QStringLiteral("MSINET.OCX组件")
                                           : QStringLiteral("MSINET.OCX和COMCTL32.OCX");
    if (failures_ == 1) {
      appendLog(commonControls ? QStringLiteral("您的电脑缺少MSINET.OCX组件...\r\n")
                               : QStringLiteral("1) 您的电脑缺少MSINET.OCX和COMCTL32.OCX...\r\n"));
      Command2_Click();
    } else {
      appendLog(QStringLiteral("注册") + missing +
                QStringLiteral("时遇到了问题！\r\n请尝试直接登录，或者组件修复！"));
      program_.dialogs().message(QStringLiteral("很抱歉，注册") + missing +
                                 QStringLiteral("时遇到了问题，\r\n"
                                                "导致榕帆软件正常无法运行,请手工注册此组件；\r\n"
                                                "或登录http://") +
                                 text(program_.config().ServiceHost) +
                                 QStringLiteral("查找原因，\r\n或者联系QQ:") + contact);
    }
  }
  // The new status no longer contains the checking phrase, which ends the dot animation.
  ui::pumpEvents();
  Label3->setText(QStringLiteral("初始化检测完成"));
}

// handedOver_ is set before hiding, so a later close of this window does not end the application.
// The login window is looked up by name; if it is absent, the program starts as a guest.
void setup::Command1_Click() {
  handedOver_ = true;
  hide();
  if (QWidget* login = program_.window("login")) {
    login->show();
  } else {
    // A program without its login window goes on as a guest.
    shell::startAsGuest(program_);
  }
}

// The target folder is chosen by the 64-bit flag set at load. If the files are already present,
// only a reminder is shown; otherwise they are written to the target and the copy result is
// logged. In both cases registration starts and the check is re-armed for 2 s.
void setup::Command2_Click() {
  const std::string& dataDir = program_.DataDir();
  const std::string target = componentFolder(dataDir, Label2[0]->text() == kYes);
  const QString targetText = text(target);
  const QString manual = QStringLiteral("请手工注册（双击") + text(dataDir) +
                         QStringLiteral(
                             "MSINET.bat文件即可）；\r\n"
                             "注：此组件为微软自带组件，请放心使用！有任何问题请联系QQ:") +
                         text(program_.config().SupportContact);

  // The presence test looks in the data folder even when the files go
  // elsewhere, as it always did.
  if (componentFilesPresent(dataDir)) {
    appendLog(QStringLiteral("2) ") + targetText +
              QStringLiteral("MSINET.OCX和COMCTL32.OCX存在！\r\n"));
    program_.dialogs().message(
        QStringLiteral("提醒：组件“MSINET.OCX和COMCTL32.OCX”尚未成功注册，点击确定后开始注册；\r\n"
                       "如果仍旧失败，") +
        manual);
  } else {
    program_.dialogs().message(
        QStringLiteral("由于您第一次使用榕帆软件，正在为您注册“MSINET.OCX和COMCTL32.OCX”组件；\r\n"
                       "如果运行失败，") +
        manual);
    std::string error;
    // On failure, the text left in error goes into the log, and registration below still runs.
    if (writeComponentFiles(target, error)) {
      appendLog(QStringLiteral("2) ") + targetText +
                QStringLiteral("MSINET.OCX和COMCTL32.OCX拷贝成功！\r\n"));
    } else {
      appendLog(QStringLiteral("2) ") + targetText +
                QStringLiteral("MSINET.OCX和COMCTL32.OCX拷贝失败！（") + text(error) +
                QStringLiteral("）\r\n"));
    }
  }
  appendLog(QStringLiteral("3) 开始注册") + targetText + QStringLiteral("MSINET.OCX...\r\n"));
  // false here; Command5_Click passes true for the removal.
  startRegistration(target, false);
  armCheck(kRecheckMs);
}

// Makes the same folder choice as Command2_Click, so the removal acts on the folder the
// registration used.
void setup::Command5_Click() {
  startRegistration(componentFolder(program_.DataDir(), Label2[0]->text() == kYes), true);
}

// The button is disabled while the probe runs. The flag records probe.created, so a created object
// whose request failed still passes.
void setup::Command3_Click() {
  Label1[1]->setText(QStringLiteral("..."));
  Command3->setEnabled(false);
  const TransferProbe probe = probeTransfer(program_.components(), program_.config().ProbeUrl1);
  ui::pumpEvents();
  if (probe.answered) {
    Label1[1]->setText(QStringLiteral("测试1成功：") + text(probe.answer));
  } else {
    Label1[1]->setText(QStringLiteral("测试1-错误内容\r\n序号：") +
                       QString::number(probe.errorNumber) + QStringLiteral("\r\n描述：") +
                       text(probe.errorDescription));
  }
  Label2[1]->setText(probe.created ? kYes : kNo);
  Command3->setEnabled(true);
}

// Works like test 1, but the probe is made with this window as parent; its flag again records
// probe.created.
void setup::Command4_Click() {
  Label1[2]->setText(QStringLiteral("..."));
  Command4->setEnabled(false);
  const TransferProbe probe =
      probeTransferChild(program_.components(), this, program_.config().ProbeUrl2);
  ui::pumpEvents();
  if (probe.answered) {
    Label1[2]->setText(QStringLiteral("测试2成功：") + text(probe.answer));
  } else {
    Label1[2]->setText(QStringLiteral("测试2-错误内容\r\n序号：") +
                       QString::number(probe.errorNumber) + QStringLiteral("\r\n详细：") +
                       text(probe.errorDescription));
  }
  Label2[2]->setText(probe.created ? kYes : kNo);
  Command4->setEnabled(true);
}

// The flag is cleared and painted before the probe runs, so an earlier result does not show while
// probing.
void setup::Command6_Click() {
  Label2[3]->clear();
  ui::pumpEvents();
  Label2[3]->setText(probeStatusBar(program_.components(), this) ? kYes : kNo);
}

// Each appended line carries its own line break; the new text changes the scroll range, which
// scrolls the log to its end.
void setup::appendLog(const QString& line) { Label1[3]->setText(Label1[3]->text() + line); }

// The interval is set before enabling, so this arming uses the new delay.
void setup::armCheck(int intervalMs) {
  timer1->setInterval(intervalMs);
  timer1->setEnabled(true);
}

}  // namespace rongfan::startup
