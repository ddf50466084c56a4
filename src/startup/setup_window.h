// The start-up window: the first window of every run. It makes sure the data
// folder is there, checks that the platform components can be made,
// "registers" them once when they cannot, and hands over to the login
// window. err.txt in the data folder (written by the login window) says the
// previous run got that far, and skips the check.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <array>

#include "ui/vb_timer.h"

class QCloseEvent;
class QShowEvent;

namespace rongfan::shell {
class Program;
}

namespace rongfan::startup {

class setup : public QWidget {
  Q_OBJECT

 public:
  explicit setup(shell::Program& program, QWidget* parent = nullptr);

  // [0] the folder and system line; [1], [2] result texts of tests 1 and 2
  // (hidden); [3] the progress log.
  std::array<QLabel*, 4> Label1{};
  // Flags "y"/"n": [0] 64-bit system; [1]..[3] tests 1 to 3 passed.
  std::array<QLabel*, 4> Label2{};
  QLabel* Label3;         // status line
  QPushButton* Command1;  // "开始登录"
  QPushButton* Command2;  // "组件注册"
  QPushButton* Command5;  // "组件删除"
  QPushButton* Command3;  // test 1, hidden
  QPushButton* Command4;  // test 2, hidden
  QPushButton* Command6;  // test 3, hidden
  ui::VbTimer* Timer2;    // status line animation, 300 ms
  ui::VbTimer* timer1;    // runs the check once per arming

  // Folder, system width and marker file; then the hand-over or the check in
  // 500 ms. Runs once; the first show calls it.
  void Form_Load();
  // The check: the three tests and what follows from them.
  void timer1_Timer();
  // One "。" more on the waiting text, from one to eight.
  void Timer2_Timer();

  void Command1_Click();  // hide, show the login window
  void Command2_Click();  // write and register the components, check again in 2 s
  void Command5_Click();  // unregister the components
  void Command3_Click();  // test 1: stand-alone transfer object
  void Command4_Click();  // test 2: transfer as the run-time control "Inet_tmp"
  void Command6_Click();  // test 3: status bar

  // Failed checks in this run; the first one registers, later ones give up.
  int failureCount() const { return failures_; }

 protected:
  void showEvent(QShowEvent* event) override;
  // Closing the window before the hand-over ends the program: nothing else
  // is open then.
  void closeEvent(QCloseEvent* event) override;

 private:
  void appendLog(const QString& text);
  void armCheck(int intervalMs);
  // Grows the first line to show its whole text; the log below gives way.
  void showWholeFirstLine();

  shell::Program& program_;
  bool loaded_ = false;
  bool handedOver_ = false;
  int failures_ = 0;
};

}  // namespace rongfan::startup
