#pragma once

// The service web window: one page of the service's site in a browser, with
// back, forward and close. Openers set the caption, write the address into the
// hidden Text1 (a change loads it) and show the window.
#include <QString>
#include <QWidget>

class QLineEdit;
class QPushButton;

namespace rongfan::platform {
class BrowserView;
}
namespace rongfan::shell {
class Program;
}

namespace rongfan::webviews {

class main_jilu1 : public QWidget {
  Q_OBJECT

 public:
  static inline const QString kDefaultCaption =
      QStringLiteral("榕帆股票软件（持仓股票管理以及股价短信提醒设置）");
  static inline const QString kWaitPage = QStringLiteral("about:请稍后，正在通讯中。。。");

  explicit main_jilu1(shell::Program& program, QWidget* parent = nullptr);

  platform::BrowserView* WebBrowser1;
  QPushButton* Command3;  // "关    闭Close"
  QPushButton* Command1;  // "后退"
  QPushButton* Command2;  // "前进"
  QLineEdit* Text1;       // the address channel

  void Text1_Change();
  void WebBrowser1_NewWindow(const QString& url, bool* cancel);
  void Command1_Click();
  void Command2_Click();
  void Command3_Click();
  void Form_Resize();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void Form_Load();

  shell::Program& program_;
};

}  // namespace rongfan::webviews
