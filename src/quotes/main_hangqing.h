#pragma once

// The market quotes window: one of two outside quote pages, full size in a
// browser. A welcome panel with a loading animation covers the page until it
// is complete; then a short operating tip for that page shows at the top. A
// clock line runs along the bottom. Closing the window destroys it; the next
// opening starts again with system one.
#include <QDateTime>
#include <QString>
#include <QWidget>
#include <functional>

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace rongfan::platform {
class BrowserView;
}
namespace rongfan::shell {
class Program;
}
namespace rongfan::ui {
class VbTimer;
}

namespace rongfan::quotes {

class main_hangqing : public QWidget {
  Q_OBJECT

 public:
  // Shown first, so that the window has a page before the quote page answers.
  static inline const QString kPlaceholderPage = QStringLiteral("about:请稍等。。。");
  static inline const QString kLoadingText = QStringLiteral("正在下载中");
  static inline const QString kLoadedText = QStringLiteral("网页已下载完成");

  explicit main_hangqing(shell::Program& program, QWidget* parent = nullptr);

  platform::BrowserView* WebBrowser1;
  QPushButton* Command1;  // "行情系统一"
  QPushButton* Command2;  // "行情系统二"
  QPushButton* Command3;  // "关   闭Return Home"
  QFrame* Frame2;         // holds the operating tip
  QLabel* Label5;
  QGroupBox* Frame1;  // the welcome panel
  QLabel* Label1;
  QLabel* Label3;
  QLabel* Label2;         // loading animation
  QPushButton* Command4;  // "关 闭"
  QLabel* Label4;         // the system shown: "1" or "2"
  QLineEdit* Text1;       // the clock line
  QLineEdit* Text2;
  QLineEdit* Text3;  // the service's address
  ui::VbTimer* Timer1;
  ui::VbTimer* Timer2;
  ui::VbTimer* Timer3;

  // Where the clock line reads the time; tests fix it.
  std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };

  // The caption for system "1" or "2".
  static QString caption(const QString& system);
  // The two-line operating tip for system "1" or "2".
  static QString operatingTip(const QString& system);

  void Timer1_Timer();
  void Timer2_Timer();
  void Timer3_Timer();
  void Command1_Click();
  void Command2_Click();
  void Command3_Click();
  void Command4_Click();
  void WebBrowser1_StatusTextChange(const QString& text);
  void Form_Resize();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // Moves the address line off the clock's text where they would meet.
  void keepClockVisible();
  void Form_Load();
  void loadSystem(const QString& system);
  QString pageOf(const QString& system) const;
  void showLoading();

  shell::Program& program_;
};

}  // namespace rongfan::quotes
