#pragma once

// The main window: the four index charts, the period panel, the function
// buttons that lead to the other windows and pages, the status bar with the
// version check, and the hidden debug area whose controls carry the window's
// state and its signals from other windows.
//
// The class is spread over a few files so that a reader finds a frame's
// layout in one place and its controls' handlers in another:
//   main_zhishu_window.cpp      construction, loading and the window events
//   main_zhishu_charts_qt.cpp   layout of the chart frames and the period panel
//   main_zhishu_buttons_qt.cpp  layout of the function buttons, status bar,
//                               download panel and debug area
//   main_zhishu_navigation_qt.cpp  handlers of the charts and the period panel
//   main_zhishu_commands_qt.cpp    handlers of the function buttons, data
//                                  commands, version check, status bar and timers
//   main_zhishu_reading_qt.cpp  what helps reading the charts: the data's age,
//                               the legend and the keys
#include <QPoint>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "core/data_age.h"

class QGroupBox;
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
class LegendBar;
class PanelStatusBar;
class PlaceholderEdit;
class SignalLabel;
class VbTimer;
}  // namespace rongfan::ui

namespace rongfan::trend {

class ChartWidget;
class PeriodNavigator;

class main_zhishu : public QWidget {
  Q_OBJECT

 public:
  static inline const QString kCaption = QStringLiteral("榕帆最新走势图");
  // The caption while the mouse is over a chart, before the dot's text.
  static inline const QString kHoverCaption = QStringLiteral("榕帆股票软件(最新大盘底部预测)");
  static inline const QString kWeekUnset = QStringLiteral("周序号");
  static inline const QString kMonthUnset = QStringLiteral("月序号");
  static inline const QString kUpdateDone = QStringLiteral("更新完成");

  explicit main_zhishu(shell::Program& program, QWidget* parent = nullptr);
  ~main_zhishu() override;

  // Window layout.
  QWidget* Frame6;    // container spanning the window
  QGroupBox* Frame7;  // greeting band with the function buttons
  // Function buttons by their index (1 to 11; 7 does not exist).
  std::array<QPushButton*, 12> Command3{};
  QPushButton* Command2;  // "刷新数据Refresh"
  QPushButton* Command5;  // "退出系统Exit"
  QPushButton* Command1;  // focus holder, outside the visible area

  // Chart frames.
  ChartWidget* Frame4;  // "大盘月线": monthly closes (dots Label6, cursor Line5)
  ChartWidget* Frame2;  // "月线指标（榕帆）": monthly indicator (Label7, Line12)
  ChartWidget* Frame1;  // "大盘周线": weekly closes (Label4, buy marks Label3, Line10)
  ChartWidget* Frame3;  // "周线指标（榕帆）": weekly indicator (Label5, Line11)
  QLabel* Label10;      // "85"
  QLabel* Label11;      // "70"
  QLabel* Label12;      // "25"
  QLabel* Label13;      // "10"

  // Period panel.
  QGroupBox* Frame9;
  QLineEdit* Text2;                         // `WeekDate`
  QPushButton* Command7;                    // "向前一个月"
  QPushButton* Command8;                    // "向后一个月"
  QPushButton* Command9;                    // "最新收盘"
  std::array<QPushButton*, 3> Command20{};  // "信号1" to "信号3"
  QPushButton* Command22;                   // "关闭"
  QPushButton* Command23;                   // "原始数据"
  QPushButton* Command25;                   // "信号回测": the track record window

  // Download panel; its browser is made when a new version is first announced.
  QGroupBox* Frame5;
  platform::BrowserView* WebBrowser1 = nullptr;
  QPushButton* Command16;  // "关闭下载窗口"

  ui::PanelStatusBar* StatusBar1;

  // Hidden debug area "调试区".
  QGroupBox* Frame8;
  ui::SignalLabel* Label8;        // "更新完成" from the update window
  ui::SignalLabel* Label20;       // `PopupFlag`
  QLabel* Label1;                 // `LoginUser`
  QLabel* Label21;                // the investment plan
  ui::PlaceholderEdit* Text3;     // `WeekSerial`; "周序号" while unset
  ui::PlaceholderEdit* Text4;     // `MonthSerial`; "月序号" while unset
  QLineEdit* Text5;               // `MonthDate`
  QLineEdit* Text6;               // text of the dot under the mouse
  QLineEdit* Text7;               // `SignalList`
  QLineEdit* Text8;               // summary line
  ui::VbTimer* Timer1;            // blinks the buy marks
  ui::VbTimer* Timer3;            // start-up sequence
  ui::VbTimer* Timer_update;      // version check after the first finished update
  QPushButton* Command6;          // "绘图"
  QPushButton* Command15;         // version check
  QPushButton* Command17;         // investment plan
  QPushButton* Command10;         // "释放ini"
  QPushButton* Command24;         // "修复ini"
  platform::HttpTransfer* Inet2;  // version query
  platform::HttpTransfer* Inet3;  // investment plan

  PeriodNavigator& navigator() { return *navigator_; }

  // Load (once, at the first show), activation, resize.
  void Form_Load();
  void Form_Activate();
  void Form_Resize();

  // Period navigation.
  void Command6_Click();  // the redraw
  void Command7_Click();
  void Command8_Click();
  void Command9_Click();
  void Command20_Click(int index);
  void Command22_Click();
  void Command25_Click();
  // Moves the charts to the week the way the stored signals do, and brings
  // the window forward (for the track record window, which asks by name).
  Q_INVOKABLE void showWeek(qlonglong weekSerial);
  void Text2_Change();
  void Frame9_MouseDown(int x, int y);
  void Frame9_MouseMove(Qt::MouseButtons buttons, int x, int y);

  // Function buttons.
  void Command3_Click(int index);
  void Command2_Click();
  void Command5_Click();

  // Files and data.
  void Command1_Click();
  void Command23_Click();
  void Command10_Click();
  void Command24_Click();
  void Command17_Click();

  // Version check and status bar.
  void Command15_Click();
  void Command16_Click();
  void StatusBar1_PanelClick(int index);

  // Hover over the charts, x and y in twips inside the frame.
  void Frame1_MouseMove(int x, int y);
  void Frame3_MouseMove(int x, int y);
  void Frame4_MouseMove(int x, int y);
  void Frame2_MouseMove(int x, int y);

  void Label8_Change();
  void Timer1_Timer();

  // The data's age, in the greeting band: the newest record's date, red with
  // the reason when the data is behind or not checked with the service.
  QLabel* Label_riqi;
  // (Debug area) the update window's caption at the end of each data check.
  ui::SignalLabel* Label_hedui;
  // What the charts' signs mean, under the charts.
  ui::LegendBar* Legend;
  // Today's date; a test sets its own.
  std::function<core::Date()> today = core::localToday;
  core::DataAge dataAge() const { return dataAge_; }
  void showDataAge();
  void Label_hedui_Change();
  // Esc: closes the open panel on top (the download panel or the period panel).
  void closeTopPanel();
  void Timer3_Timer();
  void Timer_update_Timer();

  // The guest question of "自选股与提醒Stock Manage".
  static QString guestQuestion();

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildGreeting();
  void buildCharts();
  void buildPeriodPanel();
  void buildDownloadPanel();
  void buildDebugArea();
  void buildStatusBar();
  void buildReadingAids();
  void showPeriodState();
  void weeklyHover(int x);
  void monthlyHover(ChartWidget* frame, int x, int y, const QString& prefix);
  void openWebPage(const QString& address, const QString& caption);
  void hideUpdateWindow();
  platform::BrowserView* downloadBrowser();
  QString serviceAddress(const QString& path) const;

  // A click of the user's starts a new request: one repair attempt each.
  void userRequest();
  // The repair for a damaged file, once per request; true when the
  // operation that found the damage must end (a repair or a restore ran).
  bool repairDamagedFile();
  // After the repair: says once per request that the file is still damaged
  // and offers the built-in copy; true when it was restored.
  bool offerBuiltInCopy();
  // The newest close's release: only a file without data is replaced.
  bool releaseForNewestClose();

  shell::Program& program_;
  std::unique_ptr<PeriodNavigator> navigator_;
  bool repairTried_ = false;
  bool damageReported_ = false;
  int updateSignals_ = 0;  // finished updates seen by Label8
  bool loaded_ = false;
  bool showingState_ = false;
  QPoint frame9Press_;
  core::DataCheck dataCheck_ = core::DataCheck::NeverRan;
  core::DataAge dataAge_;
  core::Date ageDay_;
};

}  // namespace rongfan::trend
