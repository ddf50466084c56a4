// Handlers of the main window's function buttons, its file and data commands,
// the version check with its download panel, the status bar, and the signals
// and timers that drive them.
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "core/indicator_file.h"
#include "platform/browser_view.h"
#include "platform/http_transfer.h"
#include "shell/program.h"
#include "shell/routing_qt.h"
#include "trend/data_file_tools.h"
#include "trend/main_zhishu_parts.h"
#include "trend/main_zhishu_window.h"
#include "trend/navigation.h"
#include "trend/unescape.h"
#include "trend/version_answer.h"
#include "ui/signal_label.h"
#include "ui/status_bar.h"
#include "ui/vb_timer.h"
#include "ui/wait.h"

namespace rongfan::trend {
namespace {

// The provider part of an e-mail address: after the at sign, up to the next
// dot ("support@rongfan.example" gives "rongfan").
QString emailProvider(const QString& email) {
  const qsizetype at = email.indexOf(QLatin1Char('@'));
  if (at < 0) return {};
  const QString rest = email.mid(at + 1);
  return rest.left(rest.indexOf(QLatin1Char('.')));
}

}  // namespace

using namespace zhishu;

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
      // Activation starts its automatic browsing; without a window manager
      // nothing else activates a window that is shown.
      academy->raise();
      academy->activateWindow();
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

// "释放ini" restores the built-in copy; the file it replaces is kept as
// zhibiao.ini.bak, and one that cannot be read is never replaced.
void main_zhishu::Command10_Click() {
  const ReleaseResult result = releaseIniFiles(program_.DataDir(), ReleaseMode::Restore);
  if (result.error) program_.dialogs().message(QString::fromStdString(result.error->chinese()));
}

bool main_zhishu::releaseForNewestClose() {
  const ReleaseResult result = releaseIniFiles(program_.DataDir(), ReleaseMode::IfEmpty);
  if (result.error && result.error->path == indicatorPath(program_.DataDir())) {
    program_.dialogs().message(QString::fromStdString(result.error->chinese()));
    return false;
  }
  return true;
}

void main_zhishu::userRequest() {
  repairTried_ = false;
  damageReported_ = false;
}

bool main_zhishu::repairDamagedFile() {
  if (!repairTried_) {
    const int before = updateSignals_;
    Command24_Click();
    // A finished update has run the newest close on the repaired file.
    if (updateSignals_ != before) return true;
  }
  return offerBuiltInCopy();
}

bool main_zhishu::offerBuiltInCopy() {
  if (damageReported_) return false;
  damageReported_ = true;
  const std::string dir = program_.DataDir();
  const QString text = QStringLiteral(
                           "数据文件 %1 仍有错误，修复没有成功。\r\n"
                           "是否用程序内置的数据（截至2012-12-4）替换它，即“释放ini”？"
                           "原文件将另存为 %2。\r\n选择“否”将显示文件中仍可读取的部分。")
                           .arg(QString::fromStdString(indicatorPath(dir)),
                                QString::fromStdString(std::string(IndicatorBackupName)));
  if (!program_.dialogs().question(text)) return false;
  const ReleaseResult result = releaseIniFiles(dir, ReleaseMode::Restore);
  if (result.error) {
    program_.dialogs().message(QString::fromStdString(result.error->chinese()));
    return false;
  }
  // Drawn from the built-in copy once the operation that found the damage
  // has ended.
  QTimer::singleShot(0, this, [this] {
    navigator_->setPopupFlag(std::string(PopupSuppressed));
    Command9_Click();
  });
  return true;
}

void main_zhishu::Command24_Click() {
  repairTried_ = true;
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
  ++updateSignals_;
  const QPointer<main_zhishu> self(this);
  dataCheck_ = core::DataCheck::Succeeded;
  navigator_->setPopupFlag(std::string(PopupSuppressed));
  Command9_Click();
  if (!self) return;
  Timer_update->setInterval(20000);
  // The newest close may not redraw (the same week): the notice goes anyway.
  showDataAge();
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
