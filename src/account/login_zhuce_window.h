// The password change window: a member changes the account's password at
// the service. The login window shows it and writes "xiugai" into Label10.
#pragma once

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include "platform/http_transfer.h"
#include "ui/signal_label.h"

namespace rongfan::shell {
class Program;
}

namespace rongfan::account {

class login_zhuce : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kRequestTimeoutSeconds = 15;

  // Runs Form_Load: the phone box takes LoginUser now and only now.
  explicit login_zhuce(shell::Program& program, QWidget* parent = nullptr);

  QGroupBox* Frame1;  // "加入会员", hidden by the password change layout
  QGroupBox* Frame2;  // "密码维护", the password change form
  QLabel* Label5;
  QLineEdit* Text5;  // phone number
  QLabel* Label6;
  QLineEdit* Text6;  // old password
  QLabel* Label7;
  QLineEdit* Text7;  // e-mail address given at sign-up
  QLabel* Label8;
  QLineEdit* Text8;  // new password
  QLabel* Label9;
  QLineEdit* Text9;          // new password, repeated
  QPushButton* Command2;     // "确定"
  QPushButton* Command4;     // "取消"
  QPushButton* Command5;     // hidden: lays out the password change form
  ui::SignalLabel* Label10;  // the mode word, below the visible area
  platform::HttpTransfer* Inet1;

  void Form_Load();
  void Label10_Change();
  void Command5_Click();  // the password change layout
  void Command2_Click();  // check the form, send it, report the answer
  void Command4_Click();  // back to the login window

 private:
  shell::Program& program_;
};

}  // namespace rongfan::account
