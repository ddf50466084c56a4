#include "webviews/main_jilu1.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "platform/browser_view.h"
#include "shell/program.h"
#include "shell/routing_qt.h"
#include "ui/twips.h"
#include "ui/wait.h"

namespace rongfan::webviews {

namespace {

// Only the registration site's caption holds this word; closing it leads back
// to the login window.
const QString kRegistrationWord = QStringLiteral("免费注册");

QPushButton* makeButton(const QString& name, const QString& caption, QRect rect, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  button->setGeometry(rect);
  return button;
}

void bringForward(QWidget* window) {
  window->show();
  window->activateWindow();
}

}  // namespace

main_jilu1::main_jilu1(shell::Program& program, QWidget* parent)
    : QWidget(parent), program_(program) {
  setObjectName(QStringLiteral("main_jilu1"));
  setWindowTitle(kDefaultCaption);

  WebBrowser1 = program_.createBrowser(this);
  WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
  WebBrowser1->setGeometry(ui::twipsRect(0, 0, 15375, 10455));

  // The buttons sit over the page's top right corner.
  Command3 = makeButton(QStringLiteral("Command3"), QStringLiteral("关    闭Close"),
                        ui::twipsRect(12980, 20, 1935, 600), this);
  QPalette lightGreen = Command3->palette();
  lightGreen.setColor(QPalette::Button, QColor(0x80, 0xFF, 0x80));
  Command3->setPalette(lightGreen);
  Command3->setAutoFillBackground(true);

  QFont kai = font();
  kai.setFamilies({QStringLiteral("楷体_GB2312"), QStringLiteral("KaiTi"),
                   QStringLiteral("AR PL UKai CN"), QStringLiteral("Noto Serif CJK SC")});
  Command1 = makeButton(QStringLiteral("Command1"), QStringLiteral("后退"),
                        ui::twipsRect(12980, 600, 960, 345), this);
  Command2 = makeButton(QStringLiteral("Command2"), QStringLiteral("前进"),
                        ui::twipsRect(13950, 600, 960, 345), this);
  Command1->setFont(kai);
  Command2->setFont(kai);

  Text1 = new QLineEdit(QStringLiteral("Text1"), this);
  Text1->setObjectName(QStringLiteral("Text1"));
  Text1->hide();

  connect(Command1, &QPushButton::clicked, this, &main_jilu1::Command1_Click);
  connect(Command2, &QPushButton::clicked, this, &main_jilu1::Command2_Click);
  connect(Command3, &QPushButton::clicked, this, &main_jilu1::Command3_Click);
  // textChanged stays quiet for the text already held, so reopening the same
  // page keeps whatever the user has browsed to since.
  connect(Text1, &QLineEdit::textChanged, this, &main_jilu1::Text1_Change);

  Form_Load();
}

void main_jilu1::Form_Load() {
  WebBrowser1->setSilent(true);
  connect(WebBrowser1, &platform::BrowserView::newWindow, this, &main_jilu1::WebBrowser1_NewWindow);
  WebBrowser1->navigate(kWaitPage);

  // The window takes the application's icon as every top-level window does.
  resize(ui::twips(15350), ui::twips(10455));
  if (const QScreen* screen = this->screen()) {
    const QRect area = screen->geometry();
    const int left = std::max(0, (area.width() - width()) / 2);
    const int top = std::max(0, (area.height() - height() - ui::twips(500)) / 2);
    move(area.left() + left, area.top() + top);
  }
  Command1->raise();
  Command2->raise();
  Command3->raise();
}

void main_jilu1::Text1_Change() {
  const QPointer<main_jilu1> self(this);
  WebBrowser1->navigate(kWaitPage);
  ui::pumpEvents();
  if (!self) return;
  WebBrowser1->navigate(Text1->text());
}

void main_jilu1::WebBrowser1_NewWindow(const QString& url, bool* cancel) {
  *cancel = true;
  WebBrowser1->navigate(url);
}

void main_jilu1::Command1_Click() {
  try {
    WebBrowser1->goBack();
  } catch (const platform::BrowserError&) {
    program_.dialogs().message(QStringLiteral("后面已经没有浏览记录"));
  }
}

void main_jilu1::Command2_Click() {
  try {
    WebBrowser1->goForward();
  } catch (const platform::BrowserError&) {
    program_.dialogs().message(QStringLiteral("前面已经没有浏览记录"));
  }
}

void main_jilu1::Command3_Click() {
  // Without a login window the registration page leads back to the main
  // window, which then is the current one.
  QWidget* target = nullptr;
  QString name;
  if (windowTitle().contains(kRegistrationWord)) {
    if ((target = program_.window("login"))) name = QStringLiteral("login");
  }
  if (!target && (target = program_.window("main_zhishu"))) name = QStringLiteral("main_zhishu");
  if (target) {
    bringForward(target);
    shell::setCurrentWindow(program_, name);
  }
  hide();
}

void main_jilu1::Form_Resize() {
  if (isMinimized() && shell::canHideIntoTray(program_)) {
    // Waits in the tray; Text_form already names this window.
    shell::hideIntoTray(this);
    return;
  }
  // The frame's border and caption, which the client area here leaves out,
  // took the 100 and 500 twips: the page fills the window.
  WebBrowser1->setGeometry(rect());
}

void main_jilu1::closeEvent(QCloseEvent* event) {
  // The window lives on, hidden, with its page and history.
  event->ignore();
  Command3_Click();
}

void main_jilu1::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Form_Resize();
}

void main_jilu1::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange) Form_Resize();
}

}  // namespace rongfan::webviews
