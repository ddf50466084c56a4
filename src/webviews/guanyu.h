#pragma once

// The about box: name, version, contact, a notice and a claim beside the logo,
// with a countdown. It opens centred over the main window (over the screen
// while that is hidden) and closes itself 4.8 s after it is activated, or at
// once on a click; losing the focus hides it. Closing destroys it (the
// program makes a new one at the next use).
#include <QString>
#include <QWidget>
#include <array>

class QLabel;

namespace rongfan::shell {
class Program;
}
namespace rongfan::ui {
class VbTimer;
}

namespace rongfan::webviews {

class guanyu : public QWidget {
  Q_OBJECT

 public:
  explicit guanyu(shell::Program& program, QWidget* parent = nullptr);

  QLabel* Picture1;
  std::array<QLabel*, 6> Label1{};  // Label1[5] is the countdown
  QLabel* Label6;                   // "关闭", never shown
  ui::VbTimer* Timer1;              // closes the box
  ui::VbTimer* Timer2;              // counts down

  void Form_Activate();
  void Timer1_Timer();
  void Timer2_Timer();
  void Form_Click();
  void Form_LostFocus();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void Form_Load();
  void placeOverMainWindow();

  shell::Program& program_;
};

}  // namespace rongfan::webviews
