#include "shell/tray_window.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <algorithm>

#include "core/version.h"
#include "shell/program.h"
#include "shell/routing.h"
#include "shell/routing_qt.h"
#include "ui/program_icon.h"
#include "ui/twips.h"
#include "ui/vb_timer.h"

namespace rongfan::shell {

namespace {

// How often the tray host is looked for; it rarely comes or goes.
constexpr int kTrayWatchMs = 2000;

QLineEdit* textBox(QWidget* parent, const char* name, const QString& text) {
  auto* box = new QLineEdit(text, parent);
  box->setObjectName(QString::fromLatin1(name));
  return box;
}

}  // namespace

tray::tray(Program& program, QWidget* parent)
    : QWidget(parent), program_(program), exitHook_([] { QCoreApplication::exit(0); }) {
  setObjectName("tray");
  setWindowTitle("榕帆股票软件");

  jihuo = textBox(this, "jihuo", "0");
  new_v_down = textBox(this, "new_v_down", "0");
  Text_form = textBox(this, "Text_form", "login");
  str_logo = textBox(this, "str_logo", "榕帆股票软件(免费版)");
  tips = textBox(this, "tips", "欢迎光临~~~");
  connect(jihuo, &QLineEdit::textChanged, this, &tray::jihuo_Change);
  connect(new_v_down, &QLineEdit::textChanged, this, &tray::new_v_down_Change);
  connect(tips, &QLineEdit::textChanged, this, &tray::tips_Change);

  MyTrayMnu = new QMenu("MyTrayMnu", this);
  MyTrayMnu->setObjectName("MyTrayMnu");
  const auto item = [this](const char* name, const QString& caption, void (tray::*handler)()) {
    QAction* action = MyTrayMnu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    connect(action, &QAction::triggered, this, handler);
    return action;
  };
  menu_dis = item("menu_dis", "显示", &tray::menu_dis_Click);
  menu_reg = item("menu_reg", "免费注册", &tray::menu_reg_Click);
  menu_login = item("menu_login", "会员登录", &tray::menu_login_Click);
  menu_yuce = item("menu_yuce", "大盘底部预测", &tray::menu_yuce_Click);
  menu_xueyuan = item("menu_xueyuan", "股票学院", &tray::menu_xueyuan_Click);
  menu_about = item("menu_about", "关于榕帆", &tray::menu_about_Click);
  menu_exit = item("menu_exit", "退出软件", &tray::menu_exit_Click);
  menu_hide = item("menu_hide", "隐藏到托盘", &tray::menu_hide_Click);

  // The platform shows the context menu on a right click by itself.
  TrayIcon = new QSystemTrayIcon(this);
  TrayIcon->setObjectName("TrayIcon");
  TrayIcon->setContextMenu(MyTrayMnu);
  connect(TrayIcon, &QSystemTrayIcon::activated, this, &tray::TrayIcon_Activated);

  // Load, in the original order: the tip's version line is written before
  // the icon exists, so its update does nothing and the add shows it.
  setWindowIcon(ui::programIcon());
  tips->setText(QStringLiteral("当前版本为 V") + QString::fromUtf8(core::ProgramVersion.data()));
  resize(ui::twips(3500), ui::twips(900));
  AddTrayIcon();

  trayWatch_.setInterval(kTrayWatchMs);
  connect(&trayWatch_, &QTimer::timeout, this, &tray::checkTrayHost);
  trayWatch_.start();
}

tray::~tray() { RemoveTrayIcon(); }

QString tray::tipText(const QString& separator) const {
  // QSystemTrayIcon has no fixed-size tip field, so nothing is cut.
  return str_logo->text() + '\n' + separator + tips->text();
}

void tray::AddTrayIcon() {
  TrayIcon->setIcon(ui::programIcon());
  TrayIcon->setToolTip(tipText(" "));
  // Without a tray (a bare X server, offscreen) Qt's fallback would only
  // complain; the routing works the same without the icon.
  if (QSystemTrayIcon::isSystemTrayAvailable()) TrayIcon->show();
  iconAdded_ = true;
  hadTray_ = systemTrayAvailable();
}

bool tray::iconShown() const { return iconAdded_ && systemTrayAvailable(); }

void tray::checkTrayHost() {
  if (!iconAdded_) return;
  const bool available = systemTrayAvailable();
  if (available && !TrayIcon->isVisible() && QSystemTrayIcon::isSystemTrayAvailable()) {
    TrayIcon->show();
  }
  const bool lost = hadTray_ && !available;
  hadTray_ = available;
  if (!lost) return;
  const auto anyVisible = [] {
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(),
                       [](const QWidget* w) { return w->isVisible(); });
  };
  // The current window first; when it cannot be shown, the main window.
  if (!anyVisible()) RouteCommand("dis");
  if (!anyVisible()) RouteCommand("yuce");
}

void tray::UpdateTrayIcon() {
  if (!iconAdded_) return;
  TrayIcon->setToolTip(tipText("---"));
}

void tray::RemoveTrayIcon() {
  TrayIcon->hide();
  iconAdded_ = false;
}

void tray::ExitProgram() {
  RemoveTrayIcon();
  if (exitHook_) exitHook_();
}

void tray::stopCountdown() {
  // The academy is made for this when it does not exist yet.
  if (QWidget* academy = program_.window("main1")) {
    if (auto* countdown = academy->findChild<ui::VbTimer*>("Timer_daoshu")) {
      countdown->setEnabled(false);
    }
  }
}

void tray::RouteCommand(const QString& command) {
  stopCountdown();

  const std::string currentName = Text_form->text().toStdString();
  QWidget* current = isRoutedWindow(currentName) ? program_.window(currentName) : nullptr;
  QWidget* main = program_.existingWindow("main_zhishu");
  const std::string registrationHost = program_.config().RegistrationHost;
  const RoutePlan plan = planRoute(command.toStdString(),
                                   {.current = currentName,
                                    .currentVisible = current != nullptr && current->isVisible(),
                                    .mainVisible = main != nullptr && main->isVisible(),
                                    .registrationHost = registrationHost});

  // Handlers that run on the way (the web window's address change lets
  // events run) may close windows; look each one up when it is needed.
  QPointer<tray> self(this);
  if (!plan.hide.empty()) {
    if (QWidget* window = program_.window(plan.hide)) window->hide();
  }
  if (!self) return;
  if (plan.current) Text_form->setText(QString::fromStdString(*plan.current));
  if (plan.suppressAutoLogin) {
    if (QWidget* login = program_.window("login")) {
      if (auto* diyici = login->findChild<QLineEdit*>("diyici")) diyici->setText("n");
    }
  }
  if (!plan.address.empty()) {
    if (QPointer<QWidget> web = program_.window("main_jilu1")) {
      if (auto* address = web->findChild<QLineEdit*>("Text1")) {
        address->setText(QString::fromStdString(plan.address));
      }
      if (web) web->setWindowTitle(QString::fromStdString(plan.caption));
    }
  }
  if (!self) return;
  if (!plan.show.empty()) bringForward(program_.window(plan.show));
}

void tray::jihuo_Change() { RouteCommand("dis"); }
void tray::new_v_down_Change() { RouteCommand("yuce"); }
void tray::tips_Change() { UpdateTrayIcon(); }

void tray::TrayIcon_Activated(QSystemTrayIcon::ActivationReason reason) {
  if (reason == QSystemTrayIcon::Trigger) RouteCommand("dis");
}

void tray::menu_dis_Click() { RouteCommand("dis"); }
void tray::menu_reg_Click() { RouteCommand("reg"); }
void tray::menu_login_Click() { RouteCommand("login"); }
void tray::menu_yuce_Click() { RouteCommand("yuce"); }
void tray::menu_xueyuan_Click() { RouteCommand("main1"); }
void tray::menu_hide_Click() { RouteCommand("hide"); }
void tray::menu_exit_Click() { ExitProgram(); }

void tray::menu_about_Click() {
  // Not routed: the about box never becomes the current window.
  if (QWidget* about = program_.window("guanyu")) {
    about->show();
    about->raise();
    about->activateWindow();
  }
}

void tray::changeEvent(QEvent* event) {
  // The carrier window stays minimised whatever asks it to restore.
  if (event->type() == QEvent::WindowStateChange && !(windowState() & Qt::WindowMinimized)) {
    setWindowState(windowState() | Qt::WindowMinimized);
  }
  QWidget::changeEvent(event);
}

}  // namespace rongfan::shell
