// Handlers of the main window's charts and period panel: the redraw, period
// navigation, the state boxes, hovering over the charts and the blinking buy
// marks.
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <cmath>
#include <optional>

#include "shell/program.h"
#include "shell/routing_qt.h"
#include "trend/chart_layout.h"
#include "trend/chart_widget.h"
#include "trend/main_zhishu_parts.h"
#include "trend/main_zhishu_window.h"
#include "trend/navigation.h"
#include "trend/signal_rules.h"
#include "ui/placeholder_edit.h"
#include "ui/signal_label.h"
#include "ui/status_bar.h"
#include "ui/wait.h"

namespace rongfan::trend {

using namespace zhishu;

// ---------------------------------------------------------------- charts and navigation

void main_zhishu::Command6_Click() {
  // The redraw first puts every cursor back at its newest place. Frame1 and Frame3 share the week
  // cursor, and Frame4 and Frame2 share the month cursor.
  Frame1->setCursorX(WeekCursorX);
  Frame3->setCursorX(WeekCursorX);
  Frame4->setCursorX(MonthCursorX);
  Frame2->setCursorX(MonthCursorX);

  const PeriodState& s = navigator_->state();
  std::optional<std::string> weekDate;
  // An empty week date box passes no date at all, not an empty string.
  if (!Text2->text().isEmpty()) weekDate = toStd(Text2->text());
  ChartLayout layout = computeChartLayout(program_.store(), s.monthSerial, s.weekSerial, weekDate);
  if (layout.status != LayoutStatus::Ok) {
    // The file cannot give a chart: ask for a repair rather than draw half.
    // Once the repair has been tried, the months are drawn if they can be.
    if (repairDamagedFile()) return;
    // Only these two statuses leave a usable month chart. Any other failure draws nothing.
    if (layout.status == LayoutStatus::WeekRangeEmpty ||
        layout.status == LayoutStatus::FirstWeekUnreadable) {
      auto month = std::make_shared<const PeriodChart>(std::move(layout.month));
      Frame4->setChart(month);
      Frame2->setChart(month);
    }
    return;
  }
  // s refers to the navigator's live state, so unset serials are filled from the layout's newest
  // periods. Each setter notifies only on a change, which reruns showPeriodState.
  if (!s.monthSerial) navigator_->setMonthSerial(layout.month.newest);
  if (!s.weekSerial) navigator_->setWeekSerial(layout.week.newest);

  // Each period gets one shared read-only chart, handed to both of its frames, so the close and
  // the indicator draw from the same data.
  auto month = std::make_shared<const PeriodChart>(std::move(layout.month));
  auto week = std::make_shared<const PeriodChart>(std::move(layout.week));
  Frame4->setChart(month);
  Frame2->setChart(month);
  Frame1->setChart(week);
  Frame3->setChart(week);

  Text6->setText(QString::fromStdString(layout.text6));
  Text7->setText(QString::fromStdString(layout.text7));
  Text8->setText(QString::fromStdString(layout.text8));
  // Panel 1 keeps its old text when the layout gives none.
  if (layout.panel1) StatusBar1->setPanelText(1, QString::fromStdString(*layout.panel1));
  StatusBar1->setPanelText(2, QString::fromStdString(layout.panel2));
  showDataAge();
}

// These handlers only move the navigator. Its hooks call back into showPeriodState and
// Command6_Click for the boxes and the redraw.
void main_zhishu::Command7_Click() { navigator_->backOneMonth(); }
void main_zhishu::Command8_Click() { navigator_->forwardOneMonth(); }
void main_zhishu::Command9_Click() { navigator_->newestClose(); }
void main_zhishu::Command20_Click(int index) { navigator_->jumpToSignal(index); }

void main_zhishu::Command25_Click() {
  // Nothing happens when the program has no window of that name.
  if (QWidget* w = program_.window("xinhao_huice")) {
    w->show();
    w->raise();
    w->activateWindow();
  }
}

void main_zhishu::showWeek(qlonglong weekSerial) {
  // A new request first, so this jump gets its own repair attempt.
  userRequest();
  shell::setCurrentWindow(program_, QStringLiteral("main_zhishu"));
  show();
  raise();
  activateWindow();
  navigator_->jumpToWeek(static_cast<long>(weekSerial));
}

void main_zhishu::Text2_Change() {
  // showPeriodState writes Text2 itself. Without this guard that write would feed the navigator
  // its own value back.
  if (showingState_) return;
  navigator_->setWeekDate(toStd(Text2->text()));
}

void main_zhishu::Command22_Click() {
  // pumpEvents can let the window be destroyed, so the guarded pointer is checked afterwards.
  const QPointer<main_zhishu> self(this);
  Frame9->hide();
  ui::pumpEvents();
  if (!self) return;
  // Command9 is enabled only away from the newest close, so closing the panel also returns there.
  if (Command9->isEnabled()) Command9_Click();
}

// The press point is kept in twips, as the event filter hands it over.
void main_zhishu::Frame9_MouseDown(int x, int y) { frame9Press_ = QPoint(x, y); }

void main_zhishu::Frame9_MouseMove(Qt::MouseButtons buttons, int x, int y) {
  if (!(buttons & Qt::LeftButton)) return;
  // Both points are local to the frame, so the difference moves the frame and keeps the pressed
  // spot under the mouse.
  Frame9->move(Frame9->x() + twips(x - frame9Press_.x()),
               Frame9->y() + twips(y - frame9Press_.y()));
}

// ---------------------------------------------------------------- hover

void main_zhishu::Frame1_MouseMove(int x, int) { weeklyHover(x); }
void main_zhishu::Frame3_MouseMove(int x, int) { weeklyHover(x); }
void main_zhishu::Frame4_MouseMove(int x, int y) {
  monthlyHover(Frame4, x, y, kHoverCaption + QLatin1Char(' '));
}
void main_zhishu::Frame2_MouseMove(int x, int y) { monthlyHover(Frame2, x, y, kHoverCaption); }

void main_zhishu::weeklyHover(int x) {
  // Past the newest week the cursor stands 50 twips beyond it.
  if (x > WeekCursorX) x = WeekCursorX + 50;
  Frame1->setCursorX(x);
  Frame3->setCursorX(x);
  // The week x is mapped onto the month charts: x = WeekCursorX gives 4400, and x = 0 gives 3200.
  const int monthX = static_cast<int>(std::lround(x * 1200.0 / WeekCursorX + 3200));
  Frame4->setCursorX(monthX);
  Frame2->setCursorX(monthX);
  // There are 100 twips per dot, rounded half up. WeekCursorX − 250 gives 130 − 3 = 127, and the
  // clamped x gives 130.
  const int n = 130 - static_cast<int>(std::floor((WeekCursorX - x) / 100.0 + 0.5));
  const QString text = Frame1->dotTooltip(n);
  Text6->setText(text);
  setWindowTitle(kHoverCaption + QLatin1Char(' ') + text.mid(7));
}

void main_zhishu::monthlyHover(ChartWidget* frame, int x, int y, const QString& prefix) {
  // Over a dot: that dot's own text.
  const int dot = frame->dotAt(QPoint(x, y));
  if (x > MonthCursorX) x = MonthCursorX + 25;
  Frame4->setCursorX(x);
  Frame2->setCursorX(x);
  // There are 50 twips per dot. The clamped x = MonthCursorX + 25 gives (−25/50 + 0.5) = 0, so n =
  // 130.
  const int n = 130 - static_cast<int>(std::floor((MonthCursorX - x) / 50.0 + 0.5));
  // This text always comes from the monthly closes, even over Frame2.
  const QString text = Frame4->dotTooltip(n);
  Text6->setText(text);
  setWindowTitle(prefix + text.mid(7));
  // Over a dot, only Text6 switches to that dot's text; the caption keeps the cursor's text.
  if (dot >= 0) Text6->setText(frame->dotTooltip(dot));
}

void main_zhishu::Timer1_Timer() {
  // The colour swaps on each tick.
  Frame1->setBuyMarkColour(Frame1->buyMarkColour() == Red ? Yellow : Red);
  // A window left open over midnight: the data grows a day older.
  if (today() != ageDay_) showDataAge();
}

// The state boxes show the navigator's state; their own change handlers
// stay quiet meanwhile.
void main_zhishu::showPeriodState() {
  const PeriodState& s = navigator_->state();
  // The old flag is restored rather than cleared, so a nested call does not end the outer call's
  // guard early.
  const bool wasShowing = showingState_;
  showingState_ = true;
  Text3->setText(s.weekSerial ? QString::number(*s.weekSerial) : kWeekUnset);
  Text4->setText(s.monthSerial ? QString::number(*s.monthSerial) : kMonthUnset);
  Text5->setText(QString::fromStdString(s.monthDate));
  Text2->setText(QString::fromStdString(s.weekDate));
  Label20->setText(QString::fromStdString(s.popupFlag));
  Command9->setEnabled(s.newestEnabled);
  showingState_ = wasShowing;
}

}  // namespace rongfan::trend
