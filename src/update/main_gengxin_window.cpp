/*
 * Drives the update window: Form_Load shows a waiting page and arms Timer1, whose one tick loads
 * the market page and then runs the data check. The check, Command1_Click then decide, asks the
 * service for its newest date through Inet2 and compares it with the date stored in zhibiao.ini,
 * writing the outcome into Command2's caption and into the hidden state label Label1. Every write
 * through setState fires Label1_Change, which hides the window when the data is current, or runs
 * Command2_Click's download before decide returns. The download fetches the export through Inet1,
 * replaces the file and runs decide once more with checkAfterDownload_ set. The last caption of
 * each check and download goes to the main window through reportCheck.
 */
#include "update/main_gengxin_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QShowEvent>
#include <exception>
#include <string>
#include <utility>

#include "core/dates.h"
#include "core/service_address.h"
#include "shell/program.h"
#include "ui/program_icon.h"
#include "ui/twips.h"
#include "ui/wait.h"
#include "ui/window_key.h"
#include "update/update_protocol.h"

namespace rongfan::update {

namespace {

// Captions of Command2; Command2_Click repeats the current one as a message when no download is
// due.
const QString kCaptionTalking = QStringLiteral("数据通讯中。。。");
const QString kCaptionFailed = QStringLiteral("通讯失败");
const QString kCaptionUpdating = QStringLiteral("正在更新");
const QString kCaptionPleaseUpdate = QStringLiteral("请点击此处更新数据");
const QString kCaptionCurrent = QStringLiteral("目前是最新数据");
const QString kCaptionRefreshing = QStringLiteral("数据刷新中。。。");
const QString kCaptionRepairing = QStringLiteral("正在修复中。。。");
// The file could not be read or written (the message says why).
const QString kCaptionUpdateFailed = QStringLiteral("更新失败");

const QString kMessageCheckFault =
    QStringLiteral("核对大盘历史数据时发生通讯故障，请检查您的网络或者重试。");
const QString kMessageLocalBroken = QStringLiteral("本地缓存数据错误，正在修复");
const QString kMessageDownloadFault = QStringLiteral("下载历史数据是发生通讯失败");

// Label2's load texts: Timer2 appends "。" to kLoading on each tick and starts over when the text
// equals kLoadingWrapped.
const QString kLoading = QStringLiteral("页面载入中");
const QString kLoadingWrapped = QStringLiteral("页面载入中。。。。。。。");
const QString kLoaded = QStringLiteral("页面载入完成");
const QString kCheckedCurrent = QStringLiteral("页面已载入完成");

// Shown by Form_Load until Timer1's tick navigates to the market page.
const QString kWaitingPage = QStringLiteral("about:请稍后，正在登录网页更新界面");

// Delay from Form_Load to Timer1's only tick.
constexpr int kFirstShowMs = 100;
constexpr int kAnimationMs = 50;

QPushButton* button(QWidget* parent, const char* name, const QString& caption, QRect where) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QLatin1String(name));
  b->setGeometry(where);
  return b;
}

// A failed transfer is no answer, as an empty body is.
std::string fetchText(platform::HttpTransfer& inet, const std::string& url) {
  try {
    return inet.openUrl(url);
  } catch (const std::exception&) {
    return {};
  }
}

// Same mapping as fetchText for the export; an empty body goes on to replaceIndicatorFile like any
// other.
std::string fetchBytes(platform::HttpTransfer& inet, const std::string& url) {
  try {
    return inet.openUrlBytes(url);
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

// Builds the controls and connects every handler; nothing is loaded or fetched until the first
// show.
main_gengxin::main_gengxin(shell::Program& program, QWidget* parent)
    : QWidget(parent), program_(program) {
  setObjectName(QStringLiteral("main_gengxin"));
  setWindowTitle(QStringLiteral("获取最新数据"));
  // 9435 by 5595 twips is 629 by 373 pixels, as both divide by 15 exactly.
  setFixedSize(ui::twips(9435), ui::twips(5595));

  Text1 = new QLineEdit(marketPageUrl(), this);
  Text1->setObjectName(QStringLiteral("Text1"));
  Text1->setGeometry(ui::twipsRect(120, 120, 6255, 315));
  Command3 = button(this, "Command3", QStringLiteral("浏览"), ui::twipsRect(6495, 90, 1335, 375));
  Command4 = button(this, "Command4", QStringLiteral("主页"), ui::twipsRect(7980, 90, 1335, 375));

  WebBrowser1 = program_.createBrowser(this);
  WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
  WebBrowser1->setGeometry(ui::twipsRect(120, 570, 9195, 4320));

  Label2 = new QLabel(this);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setGeometry(ui::twipsRect(120, 5100, 2535, 300));
  // Keeps kCaptionTalking until the first check writes its outcome.
  Command2 = button(this, "Command2", kCaptionTalking, ui::twipsRect(2760, 5010, 2535, 450));
  Command1 =
      button(this, "Command1", QStringLiteral("数据核对"), ui::twipsRect(5400, 5010, 1215, 450));
  Command6 = button(this, "Command6", QStringLiteral("刷新"), ui::twipsRect(6720, 5010, 1215, 450));
  Command5 = button(this, "Command5", QStringLiteral("关闭"), ui::twipsRect(8040, 5010, 1275, 450));

  // Starts at kStateInitial, which Label1_Change ignores and Command2_Click answers only with a
  // message.
  Label1 = new ui::SignalLabel(kStateInitial, this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setVisible(false);

  // Both timers start enabled with interval 0, so neither ticks until an interval is set.
  Timer1 = new ui::VbTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer2 = new ui::VbTimer(this);
  Timer2->setObjectName(QStringLiteral("Timer2"));
  Inet2 = new platform::HttpTransfer(this, QStringLiteral("Inet2"));
  Inet1 = new platform::HttpTransfer(this, QStringLiteral("Inet1"));

  connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
  connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
  connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
  connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
  connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
  ui::onKey(this, Qt::Key_Escape, [this] { Command5_Click(); });  // "关闭"
  connect(Command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
  // 13 is the only code Text1_KeyPress acts on, so Return browses to the address.
  connect(Text1, &QLineEdit::returnPressed, this, [this] { Text1_KeyPress(13); });
  connect(Label1, &ui::SignalLabel::changed, this, [this] { Label1_Change(); });
  connect(Timer1, &ui::VbTimer::timer, this, [this] { Timer1_Timer(); });
  connect(Timer2, &ui::VbTimer::timer, this, [this] { Timer2_Timer(); });
  connect(WebBrowser1, &platform::BrowserView::statusTextChange, this,
          [this](const QString& text) { WebBrowser1_StatusTextChange(text); });
}

QString main_gengxin::marketPageUrl() const {
  return QString::fromStdString(core::serviceUrl(program_.config().ServiceHost, kMarketPath));
}

void main_gengxin::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!loaded_) Form_Load();
}

void main_gengxin::Form_Load() {
  if (loaded_) return;
  loaded_ = true;
  // With no primary screen the window keeps the position it has.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
  WebBrowser1->setSilent(true);
  setWindowIcon(ui::programIcon());
  // Timer1 is already enabled, so this interval alone starts the 100 ms countdown.
  Timer1->setInterval(kFirstShowMs);
  WebBrowser1->navigate(kWaitingPage);
}

void main_gengxin::Timer1_Timer() {
  // Disabled first, because the wait below runs events and Timer1 would otherwise tick again every
  // 100 ms during it.
  Timer1->setEnabled(false);
  Timer2->setInterval(kAnimationMs);
  Timer2->setEnabled(true);
  WebBrowser1->navigate(marketPageUrl());
  // False only when the window is destroyed or the application leaves its event loops during the
  // wait; the check is then skipped.
  if (!waitForPage()) return;
  Command1_Click();
}

void main_gengxin::Timer2_Timer() {
  if (Label2->text().contains(kLoading)) Label2->setText(Label2->text() + QStringLiteral("。"));
  if (Label2->text() == kLoadingWrapped) Label2->setText(kLoading);
}

void main_gengxin::Command1_Click() {
  // Runs pending events first, so a caption set just before, such as kCaptionRefreshing or
  // kCaptionRepairing, gets painted.
  ui::pumpEvents();

  Inet2->cancel();
  Inet2->setProtocol(platform::HttpTransfer::kProtocolHttp);
  // A thrown transfer leaves an empty answer, which checkAnswer judges like any other.
  lastAnswer_ = fetchText(*Inet2, core::serviceUrl(program_.config().ServiceHost, kNewestDatePath));
  decide();
}

void main_gengxin::decide() {
  // Only the check that follows a download may stop the chain; only the
  // check of a repair downloads whatever the dates say.
  const bool afterDownload = std::exchange(checkAfterDownload_, false);
  // Exchanged at the top, so each flag serves one check only, even one that returns early below.
  const bool repair = std::exchange(repairRequested_, false);

  program_.setIniBaseName("zhibiao");
  const std::string fileDate = program_.GetIniValue("yue", "riqi", "");
  // Only a read error stops the check; an error marked as writing lets it go on.
  if (const auto& error = program_.store().cache.lastError(); error && !error->writing) {
    // What cannot be read must not be replaced: it may hold newer data.
    program_.dialogs().message(QString::fromStdString(error->chinese()));
    Command2->setText(kCaptionUpdateFailed);
    return;
  }

  const DateCheck check = checkAnswer(lastAnswer_, fileDate);
  // Kept for Command2_Click, which passes it to replaceIndicatorFile with the export.
  serviceDate_ = core::parseDate(check.serviceDate);
  CheckOutcome outcome = check.outcome;
  // A repair turns a current file into a download; ServiceFault and LocalMissing keep their own
  // handling.
  if (repair && outcome == CheckOutcome::Current) outcome = CheckOutcome::Differs;
  switch (outcome) {
    case CheckOutcome::ServiceFault:
      program_.dialogs().message(kMessageCheckFault);
      Command2->setText(kCaptionFailed);
      break;
    case CheckOutcome::LocalMissing:
    case CheckOutcome::Differs:
      if (afterDownload) {
        // The file changed again behind our back: one download per request,
        // the user may click for another.
        Command2->setText(kCaptionPleaseUpdate);
        break;
      }
      if (outcome == CheckOutcome::LocalMissing) {
        program_.dialogs().message(kMessageLocalBroken);
        Command2->setText(kCaptionUpdating);
      } else if (!repair) {
        Command2->setText(kCaptionPleaseUpdate);
      }
      // Fires Label1_Change even when the state already reads kStateDownload, so the download runs
      // before decide goes on.
      setState(kStateDownload);
      break;
    case CheckOutcome::Current:
      Command2->setText(kCaptionCurrent);
      // Label1_Change hides the window here, before Label2 below is updated.
      setState(kStateCurrent);
      setLabel2Colour(palette().color(QPalette::ButtonText));
      Label2->setText(kCheckedCurrent);
      break;
  }
  // Runs after any download started by setState has returned, so the caption it reports is the one
  // that download left.
  reportCheck();
}

// Reached by a click on Command2, from Label1_Change on a due download, and from closeEvent.
void main_gengxin::Command2_Click() {
  const QString state = Label1->text();
  if (state == kStateCurrent) {
    hide();
    return;
  }
  if (state != kStateDownload) {
    program_.dialogs().message(Command2->text());
    return;
  }
  Command2->setText(kCaptionUpdating);
  // Disabled while the download runs; closeEvent tests this to refuse a second, nested one.
  Command2->setEnabled(false);

  const std::string& host = program_.config().ServiceHost;
  // Its body is discarded; a failure here shows only through the export that follows.
  fetchText(*Inet1, core::serviceUrl(host, kExportRequestPath));  // the answer says nothing
  const std::string bytes = fetchBytes(*Inet1, core::serviceUrl(host, kExportPath));

  // Everything is decided before the file is replaced: only a sound export
  // of the date the service answered replaces it, in one rename; after a
  // failure the old file is there byte for byte.
  const ReplaceOutcome replaced =
      replaceIndicatorFile(program_.DataDir() + "zhibiao.ini", bytes, serviceDate_);
  switch (replaced.result) {
    case ReplaceResult::Rejected:
      program_.dialogs().message(kMessageDownloadFault);
      Command2->setText(kCaptionFailed);
      break;
    case ReplaceResult::WriteFailed:
      program_.dialogs().message(QString::fromStdString(replaced.error->chinese()));
      Command2->setText(kCaptionUpdateFailed);
      break;
    case ReplaceResult::Replaced:
      // The check again, against the answer the export was checked with: a
      // replaced file is never reported as a failure.
      checkAfterDownload_ = true;
      // decide reads lastAnswer_ as it stands, so no new date query is made here.
      decide();
      break;
  }
  // Re-enabled on every outcome, after any nested decide has returned.
  Command2->setEnabled(true);
  reportCheck();
}

// Navigates to Text1's text as typed and waits, running events, until the page completes.
void main_gengxin::Command3_Click() {
  Timer2->setInterval(kAnimationMs);
  Timer2->setEnabled(true);
  WebBrowser1->navigate(Text1->text());
  waitForPage();
}

void main_gengxin::Command4_Click() {
  Text1->setText(QString::fromStdString(core::serviceSite(program_.config().ServiceHost)));
  Command3_Click();
}

void main_gengxin::Command5_Click() { hide(); }

void main_gengxin::Command6_Click() {
  Command2->setText(kCaptionRefreshing);
  ui::pumpEvents();
  // Disabled during the wait, so a second click cannot start a nested reload and check.
  Command6->setEnabled(false);
  WebBrowser1->navigate(marketPageUrl());
  if (!waitForPage()) return;
  Command1_Click();
  Command6->setEnabled(true);
}

void main_gengxin::Text1_KeyPress(int keyAscii) {
  if (keyAscii == 13) Command3_Click();
}

void main_gengxin::Label1_Change() {
  // The empty text setState writes first also arrives here and matches no state, so it does
  // nothing.
  const QString state = Label1->text();
  if (state == kStateCurrent) {
    signalMainWindow();
    hide();
  } else if (state == kStateDownload) {
    Command2_Click();
  } else if (state == kStateRepair) {
    Command6->setEnabled(false);
    Command2->setText(kCaptionRepairing);
    // Consumed by the decide that Command1_Click reaches.
    repairRequested_ = true;
    Command1_Click();
    Command6->setEnabled(true);
  }
}

void main_gengxin::WebBrowser1_StatusTextChange(const QString&) {
  // Goes by the browser's readyState, not by the status text passed in.
  const int state = WebBrowser1->readyState();
  if (state == platform::BrowserView::Complete) {
    setLabel2Colour(palette().color(QPalette::ButtonText));
    Timer2->setEnabled(false);
    Label2->setText(kLoaded);
  } else if (state == platform::BrowserView::Interactive && !Label2->text().contains(kLoading)) {
    Timer2->setEnabled(true);
    Label2->setText(kLoading);
    setLabel2Colour(QColor(255, 0, 0));
  }
}

void main_gengxin::closeEvent(QCloseEvent* event) {
  // The window never closes itself; a current state hides it through Command2_Click instead.
  event->ignore();
  // A download is running further down this thread's stack (its check runs
  // events): closing then must not start another one.
  if (!Command2->isEnabled()) return;
  Command2_Click();
}

void main_gengxin::setState(const QString& value) {
  Label1->setText(QString());
  Label1->setText(value);
}

bool main_gengxin::waitForPage() {
  return ui::waitUntil(
      [this] { return WebBrowser1->readyState() == platform::BrowserView::Complete; }, this);
}

void main_gengxin::setLabel2Colour(const QColor& colour) {
  // Changes a copy of Label2's own palette, leaving the window's palette as it is.
  QPalette p = Label2->palette();
  p.setColor(QPalette::WindowText, colour);
  Label2->setPalette(p);
}

void main_gengxin::reportCheck() {
  // The main window is looked up only if it exists; without it the report is dropped.
  QWidget* main = program_.existingWindow("main_zhishu");
  if (main == nullptr) return;
  if (auto* label = main->findChild<ui::SignalLabel*>(QStringLiteral("Label_hedui"))) {
    // Emptied first, so the main window's handler runs even when the caption repeats.
    label->setText(QString());
    label->setText(Command2->text());
  }
}

void main_gengxin::signalMainWindow() {
  // Looked up through window(), not existingWindow() as in reportCheck.
  QWidget* main = program_.window("main_zhishu");
  if (main == nullptr) return;
  if (auto* label8 = main->findChild<ui::SignalLabel*>(QStringLiteral("Label8"))) {
    label8->setText(QString());
    label8->setText(QStringLiteral("更新完成"));
  }
}

}  // namespace rongfan::update
