#include "webviews/guanyu.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <algorithm>

#include "core/service_address.h"
#include "shell/program.h"
#include "trend/version_answer.h"
#include "ui/status_bar.h"
#include "ui/twips.h"
#include "ui/vb_timer.h"
#include "ui/window_key.h"
#include "webviews/logo.h"

namespace rongfan::webviews {

namespace {

constexpr int kWidth = 7095;
constexpr int kHeight = 1605;
// Labels may grow to the right up to here when their text needs it.
constexpr int kRightLimit = kWidth - 60;

QFont songti(int points, bool bold) {
  QFont font;
  font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"),
                    QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")});
  font.setPointSize(points);
  font.setBold(bold);
  return font;
}

// A label at its twips place. Fonts here are taller than the lines were made
// for, so a label grows about its middle to the font's height and to the
// right, within the box, to fit its text.
QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text, int left, int top,
                  int width, int height) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  QRect rect = ui::twipsRect(left, top, width, height);
  const QFontMetrics metrics(label->font());
  if (const int grow = metrics.height() - rect.height(); grow > 0) {
    rect.adjust(0, -grow / 2, 0, grow - grow / 2);
  }
  const int room = ui::twips(kRightLimit) - rect.left();
  rect.setWidth(std::max(rect.width(), std::min(room, metrics.horizontalAdvance(text) + 2)));
  label->setGeometry(rect);
  return label;
}

// Whether the pointer rests on a status-bar panel. A press there takes the
// focus from the box before its click arrives, and the click opens or closes
// the box by itself.
bool pointerOnStatusBar() {
  for (QWidget* w = QApplication::widgetAt(QCursor::pos()); w != nullptr; w = w->parentWidget()) {
    if (qobject_cast<ui::StatusPanel*>(w) != nullptr) return true;
  }
  return false;
}

}  // namespace

guanyu::guanyu(shell::Program& program, QWidget* parent) : QWidget(parent), program_(program) {
  setObjectName(QStringLiteral("guanyu"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("榕帆股票软件-") +
                 QString::fromStdString(core::serviceSite(program.config().ServiceHost)));
  setFixedSize(ui::twips(kWidth), ui::twips(kHeight));
  setFont(songti(9, false));

  QPalette colours = palette();
  colours.setColor(QPalette::Window, QColor(192, 0, 0));
  colours.setColor(QPalette::WindowText, Qt::white);
  setPalette(colours);
  setAutoFillBackground(true);

  Picture1 = new QLabel(this);
  Picture1->setObjectName(QStringLiteral("Picture1"));
  Picture1->setGeometry(ui::twipsRect(240, 150, 3015, 1335));
  Picture1->setAlignment(Qt::AlignCenter);
  Picture1->setPixmap(rongfanLogo(QSize(200, 87)));

  const QString email = QString::fromStdString(program.config().SupportEmail);
  Label1[0] = makeLabel(this, QStringLiteral("Label1_0"), QStringLiteral("榕帆股票软件  V"), 3480,
                        165, 2655, 180);
  Label1[1] = makeLabel(this, QStringLiteral("Label1_1"), QStringLiteral("联系方式 ") + email, 3480,
                        435, 2655, 210);
  Label1[2] = makeLabel(this, QStringLiteral("Label1_2"),
                        QStringLiteral("永久免费使用，预测仅供参考"), 3480, 720, 3255, 255);
  Label1[3] = makeLabel(this, QStringLiteral("Label1_3"),
                        QStringLiteral("说明：榕帆大盘底部预测软件软件"), 3480, 1005, 3495, 180);
  Label1[4] =
      makeLabel(this, QStringLiteral("Label1_4"),
                QStringLiteral("非常善于捕获1~3年大牛市，成功率高达96% "), 3480, 1275, 3615, 210);

  Label1[5] = new QLabel(QStringLiteral("5"), this);
  Label1[5]->setObjectName(QStringLiteral("Label1_5"));
  Label1[5]->setGeometry(ui::twipsRect(6700, 120, 255, 255));
  Label1[5]->setAlignment(Qt::AlignCenter);
  Label1[5]->setFont(songti(9, true));
  QPalette blue = Label1[5]->palette();
  blue.setColor(QPalette::WindowText, Qt::blue);
  Label1[5]->setPalette(blue);

  Label6 = new QLabel(QStringLiteral("关闭"), this);
  Label6->setObjectName(QStringLiteral("Label6"));
  Label6->setGeometry(ui::twipsRect(6280, 165, 435, 195));
  Label6->setFont(songti(9, true));
  Label6->setPalette(blue);
  Label6->hide();

  // Both wait for their intervals, which activation gives them.
  Timer1 = new ui::VbTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer2 = new ui::VbTimer(this);
  Timer2->setObjectName(QStringLiteral("Timer2"));
  connect(Timer1, &ui::VbTimer::timer, this, &guanyu::Timer1_Timer);
  ui::onKey(this, Qt::Key_Escape, [this] { close(); });  // as a click
  connect(Timer2, &ui::VbTimer::timer, this, &guanyu::Timer2_Timer);

  Form_Load();
}

void guanyu::Form_Load() {
  // The window takes the application's icon as every top-level window does.
  // A new box builds its first line afresh, so the version appears once.
  Label1[0]->setText(Label1[0]->text() + QString::fromUtf8(trend::RunningVersion.data()));
}

void guanyu::Form_Activate() {
  Timer1->setEnabled(false);
  Timer1->setInterval(4800);
  Timer1->setEnabled(true);
  Label1[5]->setText(QStringLiteral("5"));
  Timer2->setInterval(1000);
}

void guanyu::Timer1_Timer() { close(); }

void guanyu::Timer2_Timer() { Label1[5]->setText(QString::number(Label1[5]->text().toInt() - 1)); }

void guanyu::Form_Click() { close(); }

void guanyu::Form_LostFocus() { hide(); }

// Taken here, so that the release that makes the click comes here as well.
void guanyu::mousePressEvent(QMouseEvent* event) { event->accept(); }

void guanyu::mouseReleaseEvent(QMouseEvent* event) {
  // Clicks on the labels and the picture arrive here too: labels pass them on.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    Form_Click();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

void guanyu::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::ActivationChange) return;
  if (isActiveWindow()) {
    Form_Activate();
  } else if (isVisible() && !pointerOnStatusBar()) {
    // Hidden here, a box that the status bar's click is about to close
    // would be opened again by that click.
    Form_LostFocus();
  }
}

void guanyu::placeOverMainWindow() {
  const QWidget* main = program_.existingWindow("main_zhishu");
  QRect area;
  if (main != nullptr && main->isVisible() && !main->isMinimized()) {
    // Not the frame geometry: the frame margins Qt reads from some window
    // managers can be wrong for a moment.
    area = main->geometry();
  } else if (const QScreen* screen = this->screen()) {
    area = screen->availableGeometry();
  } else {
    return;
  }
  move(area.center() - QPoint(width() / 2, height() / 2));
}

void guanyu::showEvent(QShowEvent* event) {
  // Before the window is mapped, so the desktop places it here.
  placeOverMainWindow();
  QWidget::showEvent(event);
  // A desktop may decline to activate a window that was not clicked; the box
  // must still count down and close.
  Form_Activate();
}

}  // namespace rongfan::webviews
