#include "account/login_window.h"

#include <QCloseEvent>
#include <QCursor>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegion>
#include <QScreen>
#include <algorithm>

#include "account/login_answer.h"
#include "core/service_address.h"
#include "platform/browser_view.h"
#include "platform/compositing.h"
#include "platform/http_transfer.h"
#include "platform/remembered_login.h"
#include "shell/program.h"
#include "shell/routing_qt.h"
#include "trend/version_answer.h"
#include "ui/placeholder_edit.h"
#include "ui/program_icon.h"
#include "ui/signal_label.h"
#include "ui/twips.h"
#include "ui/vb_timer.h"
#include "ui/wait.h"
#include "ui/window_key.h"

namespace rongfan::account {

namespace {

// Texts of the status line; the network check reads its state from them.
const QString kChecking = QStringLiteral("正在检查网络状态");
const QString kCheckingFull = QStringLiteral(">>>>正在检查网络状态<<<<");
const QString kGood = QStringLiteral("网络状态良好");
const QString kTimedOutRetry = QStringLiteral("网络状态超时, 3秒后重试");
const QString kGivenUp = QStringLiteral("网络状态超时");
const QString kLoggingIn = QStringLiteral("正在登录服务器");
const QString kLoggingInStart = QStringLiteral("正在登录服务器 ");
const QString kLoggingInFull = QStringLiteral("。。。。正在登录服务器 。。。。");

const QString kWaitPage = QStringLiteral("about:请稍等");
const QString kSettingsFileNotice = QStringLiteral("没有可用的密钥环，密码存于设置文件");

constexpr int kRequestTimeoutSeconds = 15;
// A network check that has not succeeded after this many animation cycles
// has timed out.
constexpr int kCyclesBeforeTimeOut = 3;
// The supervisor starts checks while the retry counter stays below this.
constexpr int kRetryLimit = 5;

QString fromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Starts a timer afresh with this interval.
void run(ui::VbTimer* timer, int intervalMs) {
  timer->setEnabled(true);
  timer->setInterval(intervalMs);
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, QRect rect,
                  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setGeometry(rect);
  label->setAlignment(alignment);
  return label;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, QRect rect) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(rect);
  return button;
}

}  // namespace

login::login(shell::Program& program, QWidget* parent) : QWidget(parent), program_(program) {
  setObjectName(QStringLiteral("login"));
  setWindowTitle(QStringLiteral("榕帆股票软件（登录）"));
  // The ellipse is the whole window; a frame around it would show as a
  // rectangle the shape cannot cut.
  setWindowFlag(Qt::FramelessWindowHint);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, QColor(0xDD, 0xEE, 0xFF));
  setPalette(colours);
  // The mask cuts the window to the ellipse in whole pixels, which shows as
  // steps on a screen of twice the density. Where the desktop shows
  // transparency, the window paints the ellipse itself, smooth and a little
  // inside the mask, and leaves the rest transparent.
  smoothEdge_ = platform::translucentWindowsShow();
  if (smoothEdge_) {
    setAttribute(Qt::WA_TranslucentBackground);
  } else {
    setAutoFillBackground(true);
  }

  const Qt::Alignment centred = Qt::AlignCenter;
  Label5 = makeLabel(this, "Label5", QStringLiteral(" 关闭×"), ui::twipsRect(3525, 690, 825, 300));
  Label3 = makeLabel(this, "Label3", QStringLiteral("榕帆大盘底部预测软件"),
                     ui::twipsRect(1200, 1050, 3645, 450), centred);
  QFont title = Label3->font();
  title.setPointSize(title.pointSize() + 5);
  title.setBold(true);
  Label3->setFont(title);
  Label2 = makeLabel(this, "Label2", QStringLiteral("全新股市操作指南"),
                     ui::twipsRect(1200, 1500, 3645, 300), centred);
  Label7 = makeLabel(this, "Label7", QString(), ui::twipsRect(4650, 1500, 750, 300));

  Label9 = makeLabel(this, "Label9", QStringLiteral("手机号"), ui::twipsRect(900, 1875, 900, 330));
  Text1 = new ui::PlaceholderEdit(fromUtf8(PhonePlaceholder), this);
  Text1->setObjectName(QStringLiteral("Text1"));
  Text1->setGeometry(ui::twipsRect(1800, 1875, 3000, 330));
  Label10 =
      makeLabel(this, "Label10", QStringLiteral("密  码"), ui::twipsRect(900, 2325, 900, 330));
  Text2 = new ui::PlaceholderEdit(fromUtf8(PasswordPlaceholder), this);
  Text2->setObjectName(QStringLiteral("Text2"));
  Text2->setGeometry(ui::twipsRect(1800, 2325, 3000, 330));
  Text2->setPasswordMode(true);

  Command1 =
      makeButton(this, "Command1", QStringLiteral("游客登录"), ui::twipsRect(675, 2850, 1110, 390));
  Command2 = makeButton(this, "Command2", QStringLiteral("会员登录"),
                        ui::twipsRect(1875, 2850, 1110, 390));
  Command3 = makeButton(this, "Command3", QStringLiteral("免费注册"),
                        ui::twipsRect(3075, 2850, 1110, 390));
  Command7 = makeButton(this, "Command7", QStringLiteral("修改密码"),
                        ui::twipsRect(4275, 2850, 1110, 390));

  Label8 = makeLabel(this, "Label8", QString(), ui::twipsRect(900, 3330, 4245, 300), centred);
  Label8->setMouseTracking(true);  // moves without a button pressed count too
  Label8->hide();
  Label4 = makeLabel(this, "Label4", QStringLiteral("榕舟投资研究中心"),
                     ui::twipsRect(1200, 3675, 3645, 300), centred);
  Label1 = makeLabel(this, "Label1",
                     QString::fromStdString(core::serviceSite(program_.config().ServiceHost)),
                     ui::twipsRect(1200, 3975, 3645, 300), centred);

  Label6 = makeLabel(this, "Label6", QStringLiteral("用户等级"), ui::twipsRect(0, 0, 900, 300));
  Label6->hide();
  diyici = new QLineEdit(QStringLiteral("y"), this);
  diyici->setObjectName(QStringLiteral("diyici"));
  diyici->hide();

  // Outside the ellipse: the probe page is never seen.
  WebBrowser1 = program_.createBrowser(this);
  WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
  WebBrowser1->setGeometry(ui::twipsRect(0, 4200, 60, 60));
  Inet1 = new platform::HttpTransfer(this, QStringLiteral("Inet1"));

  Timer1 = new ui::VbTimer(this, false);
  Timer2 = new ui::VbTimer(this);
  Timer3 = new ui::VbTimer(this, true, 4000);
  Timer11 = new ui::VbTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer2->setObjectName(QStringLiteral("Timer2"));
  Timer3->setObjectName(QStringLiteral("Timer3"));
  Timer11->setObjectName(QStringLiteral("Timer11"));

  connect(Command1, &QPushButton::clicked, this, &login::Command1_Click);
  connect(Command2, &QPushButton::clicked, this, &login::Command2_Click);
  connect(Command3, &QPushButton::clicked, this, &login::Command3_Click);
  connect(Command7, &QPushButton::clicked, this, &login::Command7_Click);
  // Enter in the password box is the member login, the window's default
  // button; Enter in the phone box goes on to the password. Esc is the close
  // label.
  Command2->setDefault(true);
  connect(Text2, &QLineEdit::returnPressed, this, &login::Command2_Click);
  connect(Text1, &QLineEdit::returnPressed, Text2, [this] { Text2->setFocus(); });
  ui::onKey(this, Qt::Key_Escape, [this] { Label5_Click(); });
  connect(Timer1, &ui::VbTimer::timer, this, &login::Timer1_Timer);
  connect(Timer2, &ui::VbTimer::timer, this, &login::Timer2_Timer);
  connect(Timer3, &ui::VbTimer::timer, this, &login::Timer3_Timer);
  connect(Timer11, &ui::VbTimer::timer, this, &login::Timer11_Timer);
  connect(WebBrowser1, &platform::BrowserView::statusTextChange, this,
          &login::WebBrowser1_StatusTextChange);
  Label5->installEventFilter(this);
  Label8->installEventFilter(this);

  Form_Load();
}

void login::Form_Load() {
  WebBrowser1->setSilent(true);
  setWindowIcon(ui::programIcon());
  resize(ui::twips(6045), ui::twips(4650));
  if (const QScreen* screen = this->screen()) {
    const QRect area = screen->geometry();
    move(area.left() + std::max(0, (area.width() - width()) / 2),
         area.top() + std::max(0, (area.height() - height()) / 2));
  }
  Label7->setText(QStringLiteral("V") + fromUtf8(trend::RunningVersion));
  // Bounding box (5, 30)-(400, 300) in pixels, right and bottom exclusive.
  setMask(QRegion(QRect(QPoint(5, 30), QPoint(399, 299)), QRegion::Ellipse));
  Label6->setText(fromUtf8(GuestName));
  // Not the phone box: taking the focus would wipe its placeholder at once.
  Command2->setFocus();
  // The pointing hand stands in for the program's own pointer.
  for (QWidget* pointed : {static_cast<QWidget*>(Command1), static_cast<QWidget*>(Command2),
                           static_cast<QWidget*>(Command3), static_cast<QWidget*>(Label5)}) {
    pointed->setCursor(Qt::PointingHandCursor);
  }

  // The remembered login counts only when both values are there. The secret
  // store answers a moment later (long before the automatic login is
  // decided, unless a keyring waits to be unlocked: then there is none); a
  // user who has typed into the boxes meanwhile keeps what they typed.
  loadingRemembered_ = true;
  program_.rememberedLogin().load(this, [this](const platform::RememberedLogin::Loaded& found) {
    loadingRemembered_ = false;
    const auto untouched = [](const ui::PlaceholderEdit* box) {
      return box->text().isEmpty() || box->holdsPlaceholder();
    };
    if (found.user.isEmpty() || found.password.isEmpty()) return;
    if (!untouched(Text1) || !untouched(Text2)) return;
    Text1->setText(found.user);
    Text2->setText(found.password);
  });

  WebBrowser1->navigate(QStringLiteral("about:稍等"));
  run(Timer1, 500);
  Label8->setText(kChecking);
  Label8->show();

  // The marker that tells the next start-up its components work.
  QFile marker(QString::fromStdString(program_.DataDir()) + QStringLiteral("err.txt"));
  if (marker.open(QIODevice::WriteOnly | QIODevice::Truncate)) marker.close();
}

QRectF login::shapeBox() { return QRectF(5, 30, 395, 270); }

void login::paintEvent(QPaintEvent*) {
  if (!smoothEdge_) return;  // the filled background is the shape
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(palette().color(QPalette::Window).darker(135), 1.0));
  painter.setBrush(palette().window());
  painter.drawEllipse(shapeBox().adjusted(1.5, 1.5, -1.5, -1.5));
}

// ---------------------------------------------------------------- network check

void login::Timer1_Timer() { Command9_Click(); }

void login::Command9_Click() {
  Timer1->setEnabled(false);
  diyici->setText(QStringLiteral("y"));

  const QPointer<login> self(this);
  WebBrowser1->stop();
  WebBrowser1->navigate(kWaitPage);
  ui::pumpEvents();
  if (!self) return;

  Label8->setText(kChecking);
  Label8->show();
  run(Timer2, 500);
  WebBrowser1->stop();
  WebBrowser1->navigate(
      QString::fromStdString(core::serviceUrl(program_.config().ServiceHost, "/blank.htm?111")));
  // The check goes on in the browser's notifications and Timer2; nothing is
  // left to do here after the page arrives, so there is no waiting for it
  // (nested waits would only pile up under the retries).
}

void login::WebBrowser1_StatusTextChange(const QString&) {
  const int state = WebBrowser1->readyState();
  if (state != platform::BrowserView::Interactive && state != platform::BrowserView::Complete) {
    return;
  }
  if (!WebBrowser1->bodyText().isEmpty()) return;
  run(Timer11, 1000);
  Label8->setText(kGood);
}

void login::Timer2_Timer() {
  if (Label8->text().contains(kLoggingIn)) {
    QString dots = QStringLiteral("。") + Label8->text() + QStringLiteral("。");
    if (dots == kLoggingInFull) dots = kLoggingInStart;
    Label8->setText(dots);
  }
  if (!Label8->text().contains(kChecking)) return;

  const QString arrows = QStringLiteral(">") + Label8->text() + QStringLiteral("<");
  if (arrows != kCheckingFull) {
    Label8->setText(arrows);
    return;
  }
  Label8->setText(kChecking);
  cycles_ = cycles_.value_or(0) + 1;
  if (*cycles_ <= kCyclesBeforeTimeOut) return;

  cycles_ = 0;
  Timer2->setEnabled(false);
  Label8->clear();
  Label8->setText(kTimedOutRetry);
  WebBrowser1->stop();
  WebBrowser1->navigate(kWaitPage + (retries_ ? QString::number(*retries_) : QString()));
}

void login::Timer3_Timer() {
  if (!retries_) retries_ = 1;
  if (Label8->text() != kTimedOutRetry) return;
  ++*retries_;
  if (*retries_ < kRetryLimit) {
    Command9_Click();
  } else {
    Label8->setText(kGivenUp);
    run(Timer11, 1000);
  }
}

void login::Label8_MouseMove() {
  if (Label8->text() == kTimedOutRetry) Command9_Click();
}

void login::Timer11_Timer() {
  Timer11->setEnabled(false);
  if (diyici->text() != QStringLiteral("y") || loginRunning_ || loggedIn_) return;
  if (Text1->text().isEmpty() || Text1->holdsPlaceholder()) {
    Label8->setText(QStringLiteral("请登陆"));
  } else {
    Command2_Click();
  }
}

// ---------------------------------------------------------------- logging in

// Marks a login as running for as long as its handler runs, events included.
class login::RunningLogin {
 public:
  explicit RunningLogin(login* window) : window_(window), outer_(window->loginRunning_) {
    window->loginRunning_ = true;
  }
  ~RunningLogin() {
    if (window_) window_->loginRunning_ = outer_;
  }
  RunningLogin(const RunningLogin&) = delete;
  RunningLogin& operator=(const RunningLogin&) = delete;

 private:
  QPointer<login> window_;
  bool outer_;
};

void login::Command1_Click() {
  const RunningLogin running(this);
  Text1->setText(fromUtf8(GuestName));
  Text2->setText(fromUtf8(GuestPasswordFiller));
  program_.LoginUser = Text1->text().toStdString();

  const QPointer<login> self(this);
  ui::pumpEvents();
  if (!self) return;
  Label8->setText(QStringLiteral("您现在是游客"));
  openMainWindow();
}

void login::Command2_Click() {
  const RunningLogin running(this);
  const QPointer<login> self(this);
  const MemberInputCheck check =
      checkMemberInput(Text1->text().toStdString(), Text2->text().toStdString(),
                       program_.config().ExemptPhoneNumber);
  if (check.verdict != MemberInputVerdict::Proceed) {
    program_.dialogs().message(QString::fromStdString(check.message));
    if (self && check.clearBoxes) {
      Text1->clear();
      Text2->clear();
    }
    return;
  }
  if (check.clearPassword) Text2->clear();

  Command5_Click();
  if (Command6_Click() && self) {
    hidePasswordChangeWindow();
    openMainWindow();
  }
}

bool login::Command5_Click() {
  // The original sorted the moment into weekend, morning and afternoon
  // working hours and the rest, and let every one of them pass.
  return true;
}

bool login::Command6_Click() {
  Label8->show();
  Label8->setText(kLoggingInStart);
  run(Timer2, 200);

  const std::string phone = Text1->text().toStdString();
  const std::string password = Text2->text().toStdString();
  if (isBuiltinAccount(phone, password, program_.config().BuiltinAccountCode)) {
    program_.LoginLevel = "初级";
    Label6->setText(QString::fromStdString(program_.LoginLevel));
    return true;
  }

  Inet1->setProtocol(platform::HttpTransfer::kProtocolHttp);
  Inet1->setRequestTimeout(kRequestTimeoutSeconds);
  program_.LoginToken = loginToken(phone, password);
  std::string answer;
  bool requestFailed = false;
  LoginRequestError error;
  try {
    answer = Inet1->openUrl(loginCheckUrl(program_.config().ServiceHost, program_.LoginToken));
  } catch (const platform::HttpError& e) {
    requestFailed = true;
    error = {e.number, e.description};
  }

  // Message boxes let events run; this window may go while one is open.
  const QPointer<login> self(this);
  const LoginAnswer kind = classifyLoginAnswer(answer, requestFailed);
  for (const LoginReportStep& step :
       loginAnswerReport(kind, answer, error, program_.config().SupportContact)) {
    if (step.kind == LoginReportStep::Kind::Status) {
      Label8->setText(QString::fromStdString(step.text));
    } else {
      program_.dialogs().message(QString::fromStdString(step.text));
      if (!self) return false;
    }
  }

  if (kind == LoginAnswer::Success) {
    program_.LoginUser = phone;
    program_.LoginPassword = password;
    program_.LoginLevel = "注册用户";
    program_.rememberedLogin().remember(
        QString::fromStdString(phone), QString::fromStdString(password), this,
        [this](platform::RememberedLogin::Place place) {
          if (place == platform::RememberedLogin::Place::SettingsFile) showSettingsFileNotice();
        });
    hidePasswordChangeWindow();
    openMainWindow();
    if (!self) return false;
  }

  // The fetch is synchronous, so this returns at once; it stays for a
  // transfer that some day runs on.
  ui::waitUntil([this] { return !Inet1->stillExecuting(); }, this);
  return false;
}

void login::showSettingsFileNotice() {
  // Once a run: the status line is the window's running commentary, not a
  // place to repeat a warning.
  if (settingsFileNoticeShown_) return;
  settingsFileNoticeShown_ = true;
  Label8->setText(kSettingsFileNotice);
}

void login::openMainWindow() {
  loggedIn_ = true;
  // The tray is created here on the first login.
  shell::setCurrentWindow(program_, QStringLiteral("main_zhishu"));
  hide();
  if (QWidget* main = program_.window("main_zhishu")) {
    main->show();
    main->raise();
    main->activateWindow();
  }
}

void login::hidePasswordChangeWindow() {
  if (QWidget* change = program_.existingWindow("login_zhuce")) change->hide();
}

// ---------------------------------------------------------------- other windows

void login::Command3_Click() {
  const QPointer<login> self(this);
  const QPointer<QWidget> web = program_.window("main_jilu1");
  if (!web) return;
  // A new address makes the web window navigate, which lets events run.
  if (auto* address = web->findChild<QLineEdit*>(QStringLiteral("Text1"))) {
    address->setText(
        QString::fromStdString(core::serviceSite(program_.config().RegistrationHost) + "/"));
  }
  if (!self || !web) return;
  web->setWindowTitle(QStringLiteral("榕帆股票软件（免费注册）"));
  shell::setCurrentWindow(program_, QStringLiteral("main_jilu1"));
  hide();
  web->show();
  web->raise();
  web->activateWindow();
}

void login::Command7_Click() {
  const QPointer<QWidget> change = program_.window("login_zhuce");
  if (!change) return;
  change->show();
  change->raise();
  change->activateWindow();
  if (auto* mode = change->findChild<ui::SignalLabel*>(QStringLiteral("Label10"))) {
    // Emptied first, so that the window hears "xiugai" even when it already
    // holds it.
    mode->setText(QString());
    mode->setText(QStringLiteral("xiugai"));
  }
}

void login::Label5_Click() {
  // As the tray's exit: the icon goes, then the program ends at once.
  shell::exitProgram(program_);
}

void login::Form_Resize() {
  // Minimised means waiting in the tray, once there is a tray icon to come
  // back by (the first login makes it).
  if (!isMinimized() || !shell::canHideIntoTray(program_)) return;
  shell::hideIntoTray(this);
}

bool login::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Label5 && event->type() == QEvent::MouseButtonRelease) {
    Label5_Click();
    return true;
  }
  if (watched == Label8 && event->type() == QEvent::MouseMove) Label8_MouseMove();
  return QWidget::eventFilter(watched, event);
}

void login::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange) Form_Resize();
}

void login::closeEvent(QCloseEvent* event) {
  // The window is never closed while the program runs; a close asked for
  // by the desktop ends the program as the close label does.
  event->ignore();
  Label5_Click();
}

}  // namespace rongfan::account
