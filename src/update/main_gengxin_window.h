// The data update window: keeps zhibiao.ini in step with the service and
// shows the service's market page.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <optional>
#include <string>

#include "core/dates.h"
#include "platform/browser_view.h"
#include "platform/http_transfer.h"
#include "ui/signal_label.h"
#include "ui/vb_timer.h"

class QCloseEvent;
class QShowEvent;

namespace rongfan::shell {
class Program;
}

namespace rongfan::update {

class main_gengxin : public QWidget {
  Q_OBJECT

 public:
  // Values of the state variable Label1.
  static inline const QString kStateInitial = QStringLiteral("状态label");
  static inline const QString kStateDownload = QStringLiteral("请点击更新");
  static inline const QString kStateCurrent = QStringLiteral("已经更新");
  static inline const QString kStateRepair = QStringLiteral("修复");

  explicit main_gengxin(shell::Program& program, QWidget* parent = nullptr);

  QPushButton* Command2;  // outcome of the last check; a click downloads
  QPushButton* Command1;  // "数据核对"
  QPushButton* Command6;  // "刷新"
  QPushButton* Command3;  // "浏览"
  QPushButton* Command4;  // "主页"
  QPushButton* Command5;  // "关闭"
  QLineEdit* Text1;       // address bar
  platform::BrowserView* WebBrowser1;
  ui::SignalLabel* Label1;        // the state variable, hidden
  QLabel* Label2;                 // page-load status
  ui::VbTimer* Timer1;            // first-show trigger
  ui::VbTimer* Timer2;            // page-load animation
  platform::HttpTransfer* Inet2;  // the newest-date query
  platform::HttpTransfer* Inet1;  // the export request and download

  // The first show: silent browser, a waiting page, Timer1 at 100 ms. Runs
  // once; showing the window the first time calls it.
  void Form_Load();
  // First tick: the market page, then the data check; stops Timer1 for good.
  void Timer1_Timer();
  // One "。" more on the loading text, back to none after six.
  void Timer2_Timer();

  void Command1_Click();  // the data check
  void Command2_Click();  // the download action
  void Command3_Click();  // browse to Text1
  void Command4_Click();  // the service's root page
  void Command5_Click();  // hide
  void Command6_Click();  // reload the market page, then check
  void Text1_KeyPress(int keyAscii);
  void Label1_Change();
  void WebBrowser1_StatusTextChange(const QString& text);

  QString marketPageUrl() const;

 protected:
  void showEvent(QShowEvent* event) override;
  // Refused: the download action runs instead (it hides the window when the
  // file is current, and says why it stays otherwise).
  void closeEvent(QCloseEvent* event) override;

 private:
  // Empties the state variable, then writes the value, so that the handler
  // runs even when the value repeats.
  void setState(const QString& value);
  // The data check's decision on lastAnswer_ and the file's date.
  void decide();
  // Waits, running events, until the page is complete; false when the window
  // went away meanwhile.
  bool waitForPage();
  void setLabel2Colour(const QColor& colour);
  void signalMainWindow();
  // Writes the caption a check ended in into the main window's Label_hedui,
  // which tells the data's age whether the check failed.
  void reportCheck();

  shell::Program& program_;
  bool loaded_ = false;
  // Set by the download for the check that follows it: a date that still
  // differs then ends the chain instead of downloading again.
  bool checkAfterDownload_ = false;
  // Set by a repair request for its check: download whatever the dates say.
  bool repairRequested_ = false;
  std::string lastAnswer_;                 // of the last newest-date query
  std::optional<core::Date> serviceDate_;  // the date in it, when it is one
};

}  // namespace rongfan::update
