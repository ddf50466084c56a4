/*
 * Shows one of two configured quote pages full size in an embedded browser, with a welcome panel
 * and a dotted loading animation covering it until the page is complete. The constructor lays out
 * every widget in twips and wires the buttons, timers and the browser's status signal. It then
 * runs Form_Resize and Form_Load; Form_Load shows the placeholder page and maximises, and Timer1's
 * tick loads system one. Label4's text records the system on show, and loadSystem, the status
 * handler and the tip all read it. Timer2 drives both the clock and the animation, and Timer3
 * enables the panel's close button once the page turns interactive.
 */
#include "quotes/main_hangqing.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <algorithm>

#include "core/dates.h"
#include "platform/browser_view.h"
#include "shell/program.h"
#include "shell/routing_qt.h"
#include "ui/program_icon.h"
#include "ui/twips.h"
#include "ui/vb_timer.h"
#include "ui/wait.h"

namespace rongfan::quotes {
namespace {

using ui::twips;
using ui::twipsRect;

// The window's own size in twips before it is maximised: the browser's.
constexpr int kBrowserWidth = 15255;
constexpr int kBrowserHeight = 9090;
// The window frame (borders and caption) that the layout rules count in the
// window's size but Qt's client area leaves out.
constexpr int kFrameWidth = 100;
constexpr int kFrameHeight = 500;

constexpr int kLineHeight = 600;  // clock and address lines
constexpr int kPanelTop = 2600;
constexpr int kPanelWidth = 7815;
constexpr int kPanelHeight = 4935;
constexpr int kTipFrameTop = -120;  // hides the frame's top edge
constexpr int kTipFrameWidth = 6615;
constexpr int kTipFrameHeight = 735;
constexpr int kSystemButtonWidth = 1695;
constexpr int kReturnButtonWidth = 1935;
constexpr int kReturnButtonHeight = 620;

// The animation counts up to seven stops after the loading text and then starts again with none.
constexpr int kAnimationStops = 7;
const QString kStop = QStringLiteral("。");

const QColor kLightGreen(0x80, 0xFF, 0x80);
const QColor kDarkBlue(0x00, 0x00, 0x80);
const QColor kRed(0xFF, 0x00, 0x00);

// Returns the same pointer, so creating, naming and storing a widget fit in one expression.
template <class W>
W* named(W* widget, const QString& name) {
  widget->setObjectName(name);
  return widget;
}

// The families are tried in order, so the text still renders in a CJK font where the first family
// is not installed.
QFont fontOf(const QStringList& families, double points, bool bold) {
  QFont font;
  font.setFamilies(families);
  font.setPointSizeF(points);
  font.setBold(bold);
  return font;
}

const QStringList kSongti = {QStringLiteral("宋体"), QStringLiteral("SimSun"),
                             QStringLiteral("Noto Serif CJK SC"),
                             QStringLiteral("Noto Sans CJK SC")};
const QStringList kHeiti = {QStringLiteral("黑体"), QStringLiteral("SimHei"),
                            QStringLiteral("Noto Sans CJK SC"),
                            QStringLiteral("WenQuanYi Zen Hei")};

// Edits a copy of the palette and sets it back, so only these two roles change and the rest stays
// as inherited.
void setColours(QWidget* widget, QPalette::ColorRole background, const QColor& back,
                QPalette::ColorRole foreground, const QColor& fore) {
  QPalette p = widget->palette();
  p.setColor(background, back);
  p.setColor(foreground, fore);
  widget->setPalette(p);
}

void setTextColour(QLabel* label, const QColor& colour) {
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, colour);
  label->setPalette(p);
}

// Autofill makes the widget paint its background from its palette.
QPushButton* lightGreen(QPushButton* button) {
  QPalette p = button->palette();
  p.setColor(QPalette::Button, kLightGreen);
  button->setPalette(p);
  button->setAutoFillBackground(true);
  return button;
}

// White on dark blue in large 宋体, as the clock line and its neighbours.
QLineEdit* lineBox(QWidget* parent, const QString& name, int width) {
  auto* box = named(new QLineEdit(parent), name);
  box->resize(twips(width), twips(kLineHeight));
  box->setFont(fontOf(kSongti, 21.75, false));
  setColours(box, QPalette::Base, kDarkBlue, QPalette::Text, Qt::white);
  box->setReadOnly(true);
  return box;
}

QLabel* centredLabel(QWidget* parent, const QString& name, const QString& text, int top, int height,
                     double points, bool bold) {
  auto* label = named(new QLabel(text, parent), name);
  // Insets the label 120 twips on each side: x 120, width 7815 − 240 = 7575. The centred text
  // therefore sits in the middle of the panel.
  label->setGeometry(twipsRect(120, top, kPanelWidth - 240, height));
  label->setAlignment(Qt::AlignCenter);
  label->setFont(fontOf(kSongti, points, bold));
  return label;
}

}  // namespace

// Any value but "2" gets system one's caption.
QString main_hangqing::caption(const QString& system) {
  return system == QLatin1String("2") ? QStringLiteral("榕帆股票软件（实时行情系统二）")
                                      : QStringLiteral("榕帆股票软件（实时行情系统一）");
}

// Only "1" gets the double-click hint; any other value, "2" included, gets the right-click hint.
// The \r\n splits the tip into two lines.
QString main_hangqing::operatingTip(const QString& system) {
  return QStringLiteral("操作提醒  1：在任何界面直接输入股票代号(大盘03)，\r\n") +
         (system == QLatin1String("1")
              ? QStringLiteral("           2：请多用双击，   3：多按0会有新发现")
              : QStringLiteral("           2：请多用右键，   3：多按0会有新发现"));
}

main_hangqing::main_hangqing(shell::Program& program, QWidget* parent)
    : QWidget(parent), program_(program) {
  setObjectName(QStringLiteral("main_hangqing"));
  // Closing destroys the window. Program::window makes a new one at the next use, and that one
  // starts again from system one.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(caption(QStringLiteral("1")));

  // Created first: everything else lies over the page.
  WebBrowser1 = named(program_.createBrowser(this), QStringLiteral("WebBrowser1"));
  WebBrowser1->setGeometry(twipsRect(0, 0, kBrowserWidth, kBrowserHeight));

  Command1 = named(new QPushButton(QStringLiteral("行情系统一"), this), QStringLiteral("Command1"));
  Command1->setGeometry(twipsRect(13200, 0, kSystemButtonWidth, 308));
  Command2 = named(new QPushButton(QStringLiteral("行情系统二"), this), QStringLiteral("Command2"));
  Command2->setGeometry(twipsRect(13200, 310, kSystemButtonWidth, 305));
  // Placed just left of the system buttons, at 13200 − 1935 = 11265. Form_Resize later moves the
  // whole row to the right edge.
  Command3 = lightGreen(named(new QPushButton(QStringLiteral("关   闭Return Home"), this),
                              QStringLiteral("Command3")));
  Command3->setGeometry(
      twipsRect(13200 - kReturnButtonWidth, 0, kReturnButtonWidth, kReturnButtonHeight));

  Frame2 = named(new QFrame(this), QStringLiteral("Frame2"));
  // Label5 sits 120 twips down inside the frame, so with the frame at −120 the label's top lands
  // at the window's top.
  Frame2->setGeometry(twipsRect(0, kTipFrameTop, kTipFrameWidth, kTipFrameHeight));
  Label5 = named(new QLabel(Frame2), QStringLiteral("Label5"));
  Label5->setGeometry(twipsRect(0, 120, kTipFrameWidth, 615));
  Label5->setFont(fontOf(kHeiti, 12, true));
  Label5->setAutoFillBackground(true);
  setColours(Label5, QPalette::Window, Qt::black, QPalette::WindowText, QColor(0x00, 0xFF, 0x00));
  // Stays hidden until the quote page is complete; the status handler then shows it.
  Frame2->hide();

  Frame1 = named(new QGroupBox(QStringLiteral("欢迎您"), this), QStringLiteral("Frame1"));
  Frame1->setGeometry(twipsRect(0, kPanelTop, kPanelWidth, kPanelHeight));
  Frame1->setAutoFillBackground(true);
  Label1 = centredLabel(Frame1, QStringLiteral("Label1"), QStringLiteral("欢迎来到榕帆行情系统"),
                        1000, 700, 20, true);
  Label3 = centredLabel(Frame1, QStringLiteral("Label3"),
                        QStringLiteral("正在初始化数据，请您耐心等待"), 2100, 450, 12, false);
  // Left-aligned where the longest step of the animation is centred, so that
  // the stops grow to the right and the words stand still.
  Label2 = named(new QLabel(Frame1), QStringLiteral("Label2"));
  Label2->setGeometry(twipsRect(2400, 3100, kPanelWidth - 2520, 450));
  Label2->setFont(fontOf(kSongti, 12, false));
  Command4 = lightGreen(
      named(new QPushButton(QStringLiteral("关 闭"), Frame1), QStringLiteral("Command4")));
  Command4->setGeometry(twipsRect(7030, 180, 735, 375));
  // Stays disabled until Timer3 fires after the page has turned interactive.
  Command4->setEnabled(false);
  Label4 = named(new QLabel(Frame1), QStringLiteral("Label4"));
  // Never shown; its text only records which system is loaded.
  Label4->hide();

  Text1 = lineBox(this, QStringLiteral("Text1"), kBrowserWidth - 500);
  // Right-aligned, so the clock text stands at the right end of the line, where keepClockVisible
  // expects it.
  Text1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Text2 = lineBox(this, QStringLiteral("Text2"), 350);
  // loadSystem shows it only for system two.
  Text2->hide();
  Text3 = lineBox(this, QStringLiteral("Text3"), 5175);
  Text3->setText(QStringLiteral("http://") + QString::fromStdString(program_.config().ServiceHost));

  Timer1 = named(new ui::VbTimer(this), QStringLiteral("Timer1"));
  Timer2 = named(new ui::VbTimer(this, false, 50), QStringLiteral("Timer2"));
  Timer3 = named(new ui::VbTimer(this, false, 2000), QStringLiteral("Timer3"));

  connect(Command1, &QPushButton::clicked, this, &main_hangqing::Command1_Click);
  connect(Command2, &QPushButton::clicked, this, &main_hangqing::Command2_Click);
  connect(Command3, &QPushButton::clicked, this, &main_hangqing::Command3_Click);
  connect(Command4, &QPushButton::clicked, this, &main_hangqing::Command4_Click);
  connect(Timer1, &ui::VbTimer::timer, this, &main_hangqing::Timer1_Timer);
  connect(Timer2, &ui::VbTimer::timer, this, &main_hangqing::Timer2_Timer);
  connect(Timer3, &ui::VbTimer::timer, this, &main_hangqing::Timer3_Timer);
  connect(WebBrowser1, &platform::BrowserView::statusTextChange, this,
          &main_hangqing::WebBrowser1_StatusTextChange);

  // The first layout uses the browser's own size. Maximising in Form_Load then fires resizeEvent,
  // which lays everything out again for the full screen.
  resize(twips(kBrowserWidth), twips(kBrowserHeight));
  Form_Resize();
  Form_Load();
}

void main_hangqing::Form_Load() {
  WebBrowser1->setSilent(true);
  // Marks system one as already loaded, so a click on Command1 before any switch reloads nothing.
  // Timer1 loads system one itself.
  Label4->setText(QStringLiteral("1"));
  setWindowIcon(ui::programIcon());
  Timer1->setInterval(100);
  WebBrowser1->navigate(kPlaceholderPage);
  setWindowState(windowState() | Qt::WindowMaximized);
}

// Any value but "2" maps to the first quote page.
QString main_hangqing::pageOf(const QString& system) const {
  const auto& config = program_.config();
  return QString::fromStdString(system == QLatin1String("2") ? config.QuotePage2Url
                                                             : config.QuotePage1Url);
}

// Restarts the animation from the bare loading text in red and keeps Timer2 running for it.
void main_hangqing::showLoading() {
  setTextColour(Label2, kRed);
  Label2->setText(kLoadingText);
  Timer2->setInterval(50);
  Timer2->setEnabled(true);
}

void main_hangqing::Timer1_Timer() {
  setWindowTitle(caption(QStringLiteral("1")));
  showLoading();
  WebBrowser1->navigate(pageOf(QStringLiteral("1")));
  // Disabled before the wait: events run during the wait, and a second tick would navigate again
  // and nest another wait.
  Timer1->setEnabled(false);
  // Other handlers run meanwhile; a page that never completes keeps us here.
  ui::waitUntil([this] { return WebBrowser1->readyState() == platform::BrowserView::Complete; },
                this);
}

// Does nothing to the page when the system is already on show. Otherwise it sets Label4 before
// navigating, so the tip that the status handler builds on completion matches the new page.
void main_hangqing::loadSystem(const QString& system) {
  if (Label4->text() != system) {
    Label4->setText(system);
    Frame1->show();
    Command4->setEnabled(false);
    setWindowTitle(caption(system));
    showLoading();
    WebBrowser1->navigate(pageOf(system));
    // False when the window was closed (and so destroyed) meanwhile.
    if (!ui::waitUntil(
            [this] { return WebBrowser1->readyState() == platform::BrowserView::Complete; },
            this)) {
      // The window and its members are gone, so nothing else may be touched.
      return;
    }
    Timer2->setEnabled(true);
  }
  // Runs even when the system is unchanged, so Text2 always follows the current choice.
  Text2->setVisible(system == QLatin1String("2"));
}

void main_hangqing::Command1_Click() { loadSystem(QStringLiteral("1")); }

void main_hangqing::Command2_Click() { loadSystem(QStringLiteral("2")); }

void main_hangqing::Timer2_Timer() {
  const QDateTime now = clock();
  const QDate day = now.date();
  // Converts to core's date type, which chineseWeekdayName takes.
  const core::Date date{day.year(), day.month(), day.day()};
  // The forms a Chinese desktop shows: "2012/12/2" and "9:05:03".
  Text1->setText(day.toString(QStringLiteral("yyyy/M/d")) + QStringLiteral("(") +
                 QString::fromStdString(core::chineseWeekdayName(date)) + QStringLiteral(") ") +
                 now.time().toString(QStringLiteral("H:mm:ss")) + QStringLiteral(" "));
  // The clock text changes width as it ticks, so the address line is checked on every tick.
  keepClockVisible();

  const QString text = Label2->text();
  // Once the label shows the loaded text, the animation stops here.
  if (!text.startsWith(kLoadingText)) return;
  const QString stops = text.mid(kLoadingText.size());
  // The animation only advances when everything after the loading text is stops, at most seven of
  // them.
  if (stops != QString(stops.size(), kStop.front()) || stops.size() > kAnimationStops) return;
  // With three stops, one more is added to make four. With seven, the label goes back to the bare
  // loading text.
  Label2->setText(stops.size() == kAnimationStops ? kLoadingText : text + kStop);
}

// One-shot: it enables the close button once, then stops itself.
void main_hangqing::Timer3_Timer() {
  Command4->setEnabled(true);
  Timer3->setEnabled(false);
}

void main_hangqing::WebBrowser1_StatusTextChange(const QString&) {
  // The placeholder page is no quote page: it neither opens the panel's
  // button nor takes the panel away before the quote page has come.
  if (WebBrowser1->locationUrl() == kPlaceholderPage) return;
  const int state = WebBrowser1->readyState();
  // Starts the delay after which the panel's close button becomes usable.
  if (state == platform::BrowserView::Interactive) Timer3->setEnabled(true);
  if (state == platform::BrowserView::Complete) {
    // Gives the label the window's ButtonText colour in place of the loading red.
    setTextColour(Label2, palette().color(QPalette::ButtonText));
    Label2->setText(kLoadedText);
    Frame1->hide();
    Frame2->show();
    Label5->setText(operatingTip(Label4->text()));
  }
}

// Lets the user uncover the page before it is complete.
void main_hangqing::Command4_Click() { Frame1->hide(); }

void main_hangqing::Command3_Click() {
  // Creates the home window if it does not exist yet. The result is null only when no one
  // registered that name.
  if (QWidget* home = program_.window("main_zhishu")) {
    home->show();
    home->activateWindow();
  }
  shell::setCurrentWindow(program_, QStringLiteral("main_zhishu"));
  // Hides rather than closes, so the page stays loaded for the next time the window is shown.
  hide();
}

void main_hangqing::Form_Resize() {
  // A minimised window goes to the tray when the program allows it, and no layout is done.
  if ((windowState() & Qt::WindowMinimized) && shell::canHideIntoTray(program_)) {
    // Waits in the tray; Text_form still names this window.
    shell::hideIntoTray(this);
    return;
  }
  // The rules count the window with its frame, in twips.
  const int w = width() * ui::kTwipsPerPixel + kFrameWidth;
  const int h = height() * ui::kTwipsPerPixel + kFrameHeight;
  // The guards keep the computed sizes positive while the window is very small.
  if (h > 200) WebBrowser1->resize(twips(w - 100), WebBrowser1->height());
  if (h > 600) WebBrowser1->resize(WebBrowser1->width(), twips(h - 500));

  // With h = H + 500 this is H − 600: the 600-twip line sits on the client area's bottom edge.
  const int lineTop = twips(h - 1100);
  Text1->setGeometry(0, lineTop, twips(w - 500), Text1->height());
  Text2->move(Text1->width(), lineTop);
  Text3->move(twips(w / 2 - 4500), lineTop);
  keepClockVisible();
  // (w − 7815 − 100) / 2 = (W − 7815) / 2, which centres the panel horizontally.
  Frame1->move(twips((w - kPanelWidth - 100) / 2), Frame1->y());
  // The buttons and the tip are chained from right to left, each placed just left of the previous
  // one, so they never overlap.
  Command2->move(twips(w - kSystemButtonWidth - 500), Command2->y());
  Command1->move(Command2->x(), Command1->y());
  Command3->move(Command1->x() - Command3->width(), Command3->y());
  Frame2->move(Command3->x() - Frame2->width(), Frame2->y());
}

// The address line lies over the clock line. The clock stands at the right
// end of its line, clear of the address in a window of usual width; in a
// narrower one the address gives way to the left.
void main_hangqing::keepClockVisible() {
  const QFontMetrics metrics(Text1->font());
  // The clock's left edge is the line's right end minus the text's width, with 120 twips to spare.
  const int clockLeft =
      Text1->x() + Text1->width() - metrics.horizontalAdvance(Text1->text()) - twips(120);
  // QRect::right() is the last pixel inside the rectangle, so the lines touching still counts as
  // clear.
  if (Text3->geometry().right() < clockLeft) return;
  // Clamped at zero, so in a very narrow window the address line stops at the left edge.
  Text3->move(std::max(0, clockLeft - Text3->width()), Text3->y());
}

void main_hangqing::closeEvent(QCloseEvent* event) {
  // Shows the home window before this one is destroyed.
  Command3_Click();
  event->accept();  // and WA_DeleteOnClose destroys the window
}

void main_hangqing::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Form_Resize();
}

void main_hangqing::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Minimising may leave the size unchanged and so send no resize event. This sends it to
  // Form_Resize for the tray.
  if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized)) {
    Form_Resize();
  }
}

}  // namespace rongfan::quotes
