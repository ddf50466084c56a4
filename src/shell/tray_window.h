#pragma once

#include <QString>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <functional>

class QAction;
class QLineEdit;
class QMenu;

namespace rongfan::shell {

class Program;

// The invisible carrier of the notification-area icon, its menu and the
// routing channel. Other windows write Text_form and bump the counters
// through shell/routing_qt.h. Where the desktop has no tray the icon stays
// away and everything else works the same; windows then minimise and close as
// they would without the program's tray (shell::canHideIntoTray).
class tray : public QWidget {
  Q_OBJECT

 public:
  explicit tray(Program& program, QWidget* parent = nullptr);
  ~tray() override;

  QLineEdit* jihuo;       // any change runs "dis"
  QLineEdit* new_v_down;  // any change runs "yuce"
  QLineEdit* Text_form;   // name of the current window
  QLineEdit* str_logo;    // first line of the tip
  QLineEdit* tips;        // second line of the tip; a change updates the icon

  QMenu* MyTrayMnu;
  QAction* menu_dis;
  QAction* menu_reg;
  QAction* menu_login;
  QAction* menu_yuce;
  QAction* menu_xueyuan;
  QAction* menu_about;
  QAction* menu_exit;
  QAction* menu_hide;

  QSystemTrayIcon* TrayIcon;

  // Runs one command word against the current window.
  void RouteCommand(const QString& command);

  void AddTrayIcon();
  void UpdateTrayIcon();
  // Takes the icon out of the notification area.
  void RemoveTrayIcon();
  // Removes the icon and ends the program at once, without asking the other
  // windows (several of them refuse to close).
  void ExitProgram();

  // Whether AddTrayIcon has run and the icon has not been removed since;
  // true also where the desktop has no tray to show it in.
  bool iconAdded() const { return iconAdded_; }
  // Whether the icon is in a tray now: added, and the desktop has a tray.
  bool iconShown() const;

  // Follows the desktop's tray host, which may come and go while the program
  // runs (a panel restarts, a tray extension is switched off): the icon
  // appears when a tray does; when the tray goes, a program whose windows all
  // wait hidden in it shows the current window again. Runs every few seconds.
  void checkTrayHost();

  // What ExitProgram calls to end the program; QCoreApplication::exit(0)
  // unless a test puts something else here.
  void setExitHook(std::function<void()> hook) { exitHook_ = std::move(hook); }

  void jihuo_Change();
  void new_v_down_Change();
  void tips_Change();
  void TrayIcon_Activated(QSystemTrayIcon::ActivationReason reason);
  void menu_dis_Click();
  void menu_reg_Click();
  void menu_login_Click();
  void menu_yuce_Click();
  void menu_xueyuan_Click();
  void menu_about_Click();
  void menu_exit_Click();
  void menu_hide_Click();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  // The two lines of the tip; the separator starts the second one.
  QString tipText(const QString& separator) const;
  void stopCountdown();

  Program& program_;
  bool iconAdded_ = false;
  bool hadTray_ = false;  // at the last look of checkTrayHost
  QTimer trayWatch_;
  std::function<void()> exitHook_;
};

}  // namespace rongfan::shell
