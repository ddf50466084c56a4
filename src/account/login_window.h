#pragma once

// The login window: guest or member login, the network check that leads to
// the automatic login of a remembered member, registration and password
// change. It hands the user to the main window through the program's login
// values (LoginUser, LoginPassword, LoginToken, LoginLevel).
#include <QString>
#include <QRectF>
#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace rongfan::platform {
class BrowserView;
class HttpTransfer;
}  // namespace rongfan::platform
namespace rongfan::shell {
class Program;
}
namespace rongfan::ui {
class PlaceholderEdit;
class VbTimer;
}  // namespace rongfan::ui

namespace rongfan::account {

class login : public QWidget {
  Q_OBJECT

 public:
  explicit login(shell::Program& program, QWidget* parent = nullptr);

  QPushButton* Command1;       // "游客登录"
  QPushButton* Command2;       // "会员登录"
  QPushButton* Command3;       // "免费注册"
  QPushButton* Command7;       // "修改密码"
  ui::PlaceholderEdit* Text1;  // phone number
  ui::PlaceholderEdit* Text2;  // password, masked
  QLabel* Label1;              // the service's address
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label4;
  QLabel* Label5;  // " 关闭×": ends the program
  QLabel* Label6;  // hidden: level of the built-in account
  QLabel* Label7;  // version
  QLabel* Label8;  // status line; its text is the network check's state
  QLabel* Label9;
  QLabel* Label10;
  QLineEdit* diyici;                   // hidden: "y" allows the automatic login, "n" forbids it
  platform::BrowserView* WebBrowser1;  // network check
  platform::HttpTransfer* Inet1;       // server check
  ui::VbTimer* Timer1;                 // one-shot start of the network check
  ui::VbTimer* Timer2;                 // status line animation, network check time-out
  ui::VbTimer* Timer3;                 // retry supervisor
  ui::VbTimer* Timer11;                // one-shot automatic login decision

  void Command1_Click();
  void Command2_Click();
  void Command3_Click();
  void Command7_Click();
  // Working-hours step of the member login: passes at every moment.
  bool Command5_Click();
  // Server check step: true only for the built-in account; a confirmed
  // member has been taken to the main window inside the step.
  bool Command6_Click();
  void Command9_Click();
  void Timer1_Timer();
  void Timer2_Timer();
  void Timer3_Timer();
  void Timer11_Timer();
  void WebBrowser1_StatusTextChange(const QString& text);
  void Label8_MouseMove();
  void Label5_Click();
  void Form_Resize();

  // The window's shape: the ellipse in the box (5, 30)-(400, 300), in pixels.
  static QRectF shapeBox();
  // True where the window draws its ellipse with a smooth edge inside the
  // mask (the desktop shows transparent pixels); false where the mask alone
  // gives the shape.
  bool smoothEdge() const { return smoothEdge_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  class RunningLogin;

  void Form_Load();
  // Main window current, this window hidden, the main window shown.
  void openMainWindow();
  void hidePasswordChangeWindow();

  shell::Program& program_;
  bool smoothEdge_ = false;
  // Completed animation cycles of the current network check.
  std::optional<int> cycles_;
  // Set by the supervisor's first tick, raised at each time-out it sees.
  std::optional<int> retries_;
  // The automatic login is for a user who has not logged in yet: it never
  // runs while a login runs or after one has taken the user in.
  bool loginRunning_ = false;
  bool loggedIn_ = false;
};

}  // namespace rongfan::account
