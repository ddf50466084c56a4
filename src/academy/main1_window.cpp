#include "academy/main1_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <functional>
#include <optional>

#include "academy/wenda.h"
#include "platform/browser_view.h"
#include "shell/program.h"
#include "shell/routing_qt.h"
#include "ui/program_icon.h"
#include "ui/twips.h"
#include "ui/vb_timer.h"
#include "ui/wait.h"

// The pictures are compiled into the window library, a static library, from
// which the linker keeps a resource file only when someone names it.
static void initAcademyResources() { Q_INIT_RESOURCE(academy); }

namespace rongfan::academy {

namespace {

using ui::twips;
using ui::twipsRect;

constexpr int kWindowWidth = 15350;
constexpr int kFrameWidth = 15300;
constexpr int kFrameHeight = 9855;
constexpr int kPictureLeft = 1080;
constexpr int kPictureBoxWidth = 10815;
constexpr int kBrowserWidth = 12860;
constexpr int kTextWidth = 12840;
constexpr int kCatalogueLeft = 12960;
constexpr int kCatalogueTop = 1440;
constexpr int kCatalogueStep = 600;
constexpr int kTickMs = 1000;
const QString kFirstCount = QStringLiteral("9");

const QColor kRed(0xFF, 0x00, 0x00);
const QColor kBlue(0x00, 0x00, 0xFF);
const QColor kPanelGrey(0xC0, 0xC0, 0xC0);
const QColor kTextGrey(0xE0, 0xE0, 0xE0);

// A font of `points` as the design gives it, sized in pixels through twips so
// that it keeps to the twips layout whatever the screen's DPI.
QFont designFont(const QStringList& families, double points, bool bold) {
  QFont font;
  font.setFamilies(families);
  font.setPixelSize(std::max(1, twips(static_cast<int>(points * 20 + 0.5))));
  font.setBold(bold);
  return font;
}

const QStringList kHei = {QStringLiteral("黑体"), QStringLiteral("SimHei"),
                          QStringLiteral("Noto Sans CJK SC")};
const QStringList kSong = {QStringLiteral("宋体"), QStringLiteral("SimSun"),
                           QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")};
const QStringList kSongMono = {QStringLiteral("宋体"), QStringLiteral("SimSun"),
                               QStringLiteral("NSimSun"), QStringLiteral("Noto Sans Mono CJK SC")};
const QStringList kKai = {QStringLiteral("楷体_GB2312"), QStringLiteral("KaiTi"),
                          QStringLiteral("AR PL UKai CN"), QStringLiteral("Noto Serif CJK SC")};

void setTextColour(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, colour);
  palette.setColor(QPalette::Text, colour);
  widget->setPalette(palette);
}

void setBackColour(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, colour);
  palette.setColor(QPalette::Base, colour);
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

template <class W>
W* named(W* widget, const QString& name) {
  widget->setObjectName(name);
  return widget;
}

// The page's text box: reports key presses and mouse releases after it has
// handled them, so that the window can take the selection away again.
class PageText : public QPlainTextEdit {
 public:
  using QPlainTextEdit::QPlainTextEdit;
  std::function<void()> keyPressed;
  std::function<void(bool inside)> mouseReleased;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    QPlainTextEdit::keyPressEvent(event);
    if (keyPressed) keyPressed();
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    QPlainTextEdit::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && mouseReleased) {
      mouseReleased(viewport()->rect().contains(event->position().toPoint()));
    }
  }
};

// The page number in a text box; a text that is no whole number counts as 0
// when a page is counted on from it.
int pageNumber(const QLineEdit* box) { return wholeNumber(box->text().toStdString()).value_or(0); }

}  // namespace

main1::main1(shell::Program& program, QWidget* parent) : QWidget(parent), program_(program) {
  static const bool resources = (initAcademyResources(), true);
  (void)resources;
  setObjectName(QStringLiteral("main1"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(kCaption);

  Frame1 = named(new QWidget(this), QStringLiteral("Frame1"));
  Frame1->setGeometry(twipsRect(0, 0, kFrameWidth, kFrameHeight));

  // Created first, so that the picture covers it: it only takes the focus.
  Command3 = named(new QPushButton(QStringLiteral("Command2"), Frame1), QStringLiteral("Command3"));
  Command3->setGeometry(twipsRect(8760, 2520, 615, 375));

  Label8 = named(new QLabel(Frame1), QStringLiteral("Label8"));
  Label8->setGeometry(twipsRect(12840, 0, 2535, kFrameHeight));
  setBackColour(Label8, kPanelGrey);

  const QFont heading = designFont(kHei, 21.75, false);
  Label2 = named(new QLabel(Frame1), QStringLiteral("Label2"));
  Label2->setGeometry(twipsRect(0, 0, 13095, 495));
  Label2->setFont(heading);
  setTextColour(Label2, kRed);

  Label4 = named(new QLabel(kFirstCount, Frame1), QStringLiteral("Label4"));
  Label4->setGeometry(twipsRect(12480, 0, 375, 495));
  Label4->setFont(heading);
  Label4->setAlignment(Qt::AlignCenter);
  setTextColour(Label4, kRed);

  // The address takes the label's second line as a whole.
  Label1 = named(new QLabel(QStringLiteral("为股市投资保驾护航\nhttp://") +
                                QString::fromStdString(program_.config().ServiceHost),
                            Frame1),
                 QStringLiteral("Label1"));
  Label1->setGeometry(twipsRect(12850, 0, 2415, 495));
  Label1->setWordWrap(true);

  Text1 = named(new QLineEdit(Frame1), QStringLiteral("Text1"));
  Text1->setGeometry(twipsRect(0, 480, 12855, 375));
  Text1->setFont(designFont(kSong, 15.75, true));
  Text1->setReadOnly(true);
  setTextColour(Text1, kBlue);

  Picture1 = named(new QLabel(Frame1), QStringLiteral("Picture1"));
  Picture1->setGeometry(twipsRect(kPictureLeft, kPictureTop, kPictureBoxWidth, 0));
  Picture1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  WebBrowser1 = program_.createBrowser(Frame1);
  WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
  WebBrowser1->setGeometry(twipsRect(0, kPictureTop, kBrowserWidth, 0));

  auto* text = new PageText(Frame1);
  Text2 = named(text, QStringLiteral("Text2"));
  Text2->setGeometry(twipsRect(0, kPictureTop + kTextGap, kTextWidth, 0));
  Text2->setFont(designFont(kKai, 15, false));
  Text2->setReadOnly(true);
  Text2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Text2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setBackColour(Text2, kTextGrey);
  setTextColour(Text2, kBlue);
  text->keyPressed = [this] { Text2_ClearSelection(); };
  text->mouseReleased = [this](bool inside) {
    Text2_ClearSelection();
    if (inside) Text2_Click();
  };

  auto button = [this](const QString& name, const QString& caption, QRect rect) {
    auto* b = named(new QPushButton(caption, Frame1), name);
    b->setGeometry(rect);
    return b;
  };
  Command4[0] = button(QStringLiteral("Command4_0"), QString(), twipsRect(12840, 480, 1320, 375));
  Command1 = button(QStringLiteral("Command1"), QStringLiteral("返  回"),
                    twipsRect(14160, 480, 1095, 375));
  Command4[1] = button(QStringLiteral("Command4_1"), QStringLiteral("上一页"),
                       twipsRect(12840, 860, 1320, 350));
  Command4[2] = button(QStringLiteral("Command4_2"), QStringLiteral("下一页"),
                       twipsRect(14160, 860, 1095, 350));
  for (int i = 0; i < 3; ++i) {
    connect(Command4[i], &QPushButton::clicked, this, [this, i] { Command4_Click(i); });
  }
  connect(Command1, &QPushButton::clicked, this, &main1::Command1_Click);

  catalogueLabel(0);

  Label3 = named(new QLabel(QStringLiteral("  第  页 共  页"), Frame1), QStringLiteral("Label3"));
  Label3->setGeometry(twipsRect(12840, 9460, 2415, 375));
  // Its blanks are the slots for the two boxes: they need half-width blanks.
  Label3->setFont(designFont(kSongMono, 15, false));
  auto pageBox = [this](const QString& name, const QString& value, int left) {
    auto* box = named(new QLineEdit(value, Frame1), name);
    box->setGeometry(twipsRect(left, 9460, 300, 375));
    box->setAlignment(Qt::AlignCenter);
    box->setTextMargins(0, 0, 0, 0);
    return box;
  };
  n = pageBox(QStringLiteral("n"), QStringLiteral("0"), 13450);
  m = pageBox(QStringLiteral("m"), QStringLiteral("3"), 14500);
  connect(n, &QLineEdit::textChanged, this, &main1::n_Change);

  t_host =
      named(new QLineEdit(QString::fromStdString(serviceRoot(program_.config().ServiceHost)), this),
            QStringLiteral("t_host"));
  t_host->hide();
  Command5 = named(new QPushButton(QStringLiteral("初始化"), this), QStringLiteral("Command5"));
  Command5->hide();
  connect(Command5, &QPushButton::clicked, this, &main1::Command5_Click);
  Command6 = named(new QPushButton(QStringLiteral("下载ini"), this), QStringLiteral("Command6"));
  Command6->hide();
  connect(Command6, &QPushButton::clicked, this, &main1::Command6_Click);

  Timer_daoshu = named(new ui::VbTimer(this), QStringLiteral("Timer_daoshu"));
  connect(Timer_daoshu, &ui::VbTimer::timer, this, &main1::Timer_daoshu_Timer);

  for (int k = 1; k <= kBuiltinPictureCount; ++k) {
    ImageList1.push_back(builtinPicture(k, devicePixelRatioF()));
  }

  Label8->installEventFilter(this);
  Frame1->installEventFilter(this);

  Form_Load();
}

QLabel* main1::catalogueLabel(std::size_t index) {
  while (Label5.size() <= index) {
    const int i = static_cast<int>(Label5.size());
    auto* label = named(new QLabel(Frame1), QStringLiteral("Label5_%1").arg(i));
    label->setGeometry(twipsRect(kCatalogueLeft, kCatalogueTop + i * kCatalogueStep, 2175, 330));
    setTextColour(label, kRed);
    label->setCursor(Qt::PointingHandCursor);
    label->installEventFilter(this);
    label->show();
    Label5.push_back(label);
  }
  return Label5[index];
}

QPixmap main1::builtinPicture(int k, qreal devicePixelRatio) {
  QPixmap picture;
  if (devicePixelRatio > 1 && picture.load(QStringLiteral(":/academy/local%1@2x.png").arg(k))) {
    picture.setDevicePixelRatio(2);
    return picture;
  }
  picture.load(QStringLiteral(":/academy/local%1.png").arg(k));
  return picture;
}

void main1::Form_Load() {
  WebBrowser1->setSilent(true);

  resize(twips(kWindowWidth), twips(kFrameHeight));
  Frame1->resize(twips(kFrameWidth), Frame1->height());
  setWindowIcon(ui::programIcon());

  if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    const int left = std::max(0, (area.width() - width()) / 2);
    const int top = std::max(0, (area.height() - height() - twips(600)) / 2);
    move(area.left() + left, area.top() + top);
  }

  // The program's hand pointer stands for the original's custom one.
  for (QPushButton* b : Command4) b->setCursor(Qt::PointingHandCursor);
  Command1->setCursor(Qt::PointingHandCursor);

  WebBrowser1->navigate(kNoPicturePage);
  Command5_Click();
  n->setText(QStringLiteral("1"));
}

void main1::Command5_Click() {
  core::LocalStore& store = program_.store();
  const ListSection list = readListSection(store, program_.config().ServiceHost);
  // A repaired file is read for the catalogue only; the page count and the
  // host stay as they were.
  if (list.usable) {
    m->setText(QString::fromStdString(list.pages));
    t_host->setText(QString::fromStdString(list.host));
  }
  const std::vector<CatalogueEntry> entries =
      readCatalogue(store, list.items, lastPage(m->text().toStdString(), list.items.size()));

  catalogue_.clear();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    QLabel* label = catalogueLabel(i);
    label->setText(QString::fromStdString(entries[i].heading));
    label->show();
    label->raise();
    catalogue_.push_back(entries[i].page);
  }
  // Labels of an earlier, longer catalogue go; label 0 always stays.
  while (Label5.size() > std::max<std::size_t>(1, entries.size())) {
    delete Label5.back();
    Label5.pop_back();
  }
  if (entries.empty()) Label5[0]->clear();
}

void main1::Command6_Click() {
  writeBuiltinWenda(program_.DataDir(), program_.config().ServiceHost);
}

void main1::n_Change() {
  Label4->setText(kFirstCount);

  // While the box holds no page number (the user is typing one) the page stays.
  const std::optional<int> page = wholeNumber(n->text().toStdString());
  if (!page) return;
  const int last = lastPage(m->text().toStdString(), catalogue_.size());
  if (*page < 1) {
    // Back from the first page to the last one; that change shows it.
    const std::optional<int> count = wholeNumber(m->text().toStdString());
    n->setText(count && *count >= 1 ? m->text() : QString::number(last));
    return;
  }
  if (*page > last) {
    // On from the last page leaves the academy, set to page 1.
    const QPointer<main1> self(this);
    n->setText(QStringLiteral("1"));
    if (self) goBack(true);
    return;
  }

  Text1->clear();
  Text2->clear();
  const Page p = readPage(program_.store(), *page);
  Label2->setText(QString::fromStdString(p.heading));
  Text1->setText(QString::fromStdString(p.title));
  Text1->setCursorPosition(0);
  Text2->setPlainText(QString::fromStdString(p.text));
  Text2->setGeometry(0, twips(p.textTop), twips(kTextWidth), twips(p.textHeight));

  if (p.builtinPicture) {
    WebBrowser1->hide();
    Picture1->setGeometry(twipsRect(kPictureLeft, kPictureTop, kPictureBoxWidth, p.pictureHeight));
    Picture1->show();
    const QPixmap* picture = p.hasBuiltinPicture()
                                 ? &ImageList1[static_cast<std::size_t>(p.builtinNumber - 1)]
                                 : nullptr;
    if (picture != nullptr && !picture->isNull()) {
      Picture1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      Picture1->setPixmap(*picture);
    } else {
      // A number outside the image list shows what the browser shows when
      // it has no picture.
      Picture1->setAlignment(Qt::AlignCenter);
      Picture1->setText(kNoPicturePage.mid(6));
    }
    return;
  }

  WebBrowser1->show();
  Picture1->hide();
  WebBrowser1->setGeometry(0, twips(kPictureTop), twips(kBrowserWidth), twips(p.pictureHeight));
  WebBrowser1->stop();
  WebBrowser1->navigate(kPleaseWaitPage);
  const QPointer<main1> self(this);
  const QString shown = n->text();
  ui::pumpEvents();
  // A page change meanwhile (the countdown, a click) has loaded its own picture.
  if (!self || n->text() != shown) return;
  WebBrowser1->navigate(
      QString::fromStdString(remotePictureUrl(t_host->text().toStdString(), p.picture)));
}

void main1::Timer_daoshu_Timer() {
  // Out of sight it never pages: past the last page it would bring the main
  // window up uninvited. Showing it again activates it, which restarts this.
  if (!onScreen()) {
    Timer_daoshu->setEnabled(false);
    return;
  }
  const int left = leadingNumber(Label4->text().toStdString());
  if (left > 1) {
    Label4->setText(QString::number(left - 1));
  } else {
    n->setText(QString::number(pageNumber(n) + 1));
  }
}

void main1::setManual() {
  Timer_daoshu->setEnabled(false);
  Command4[0]->setText(kAutomatic);
}

void main1::Command4_Click(int index) {
  Command3->setFocus();
  switch (index) {
    case 0:
      if (Command4[0]->text() == kManual) {
        setManual();
      } else {
        // Before the first activation the timer has no interval yet.
        if (Timer_daoshu->interval() == 0) Timer_daoshu->setInterval(kTickMs);
        Timer_daoshu->setEnabled(true);
        Command4[0]->setText(kManual);
      }
      break;
    case 1:
      setManual();
      n->setText(QString::number(pageNumber(n) - 1));
      break;
    case 2:
      setManual();
      n->setText(QString::number(pageNumber(n) + 1));
      break;
    default:
      break;
  }
}

void main1::Label5_Click(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= catalogue_.size()) return;
  const QPointer<main1> self(this);
  n->setText(QString::number(catalogue_[static_cast<std::size_t>(index)]));
  if (self) setManual();
}

void main1::Text2_Click() { Command4_Click(2); }
void main1::Label8_Click() { Command4_Click(2); }
void main1::Frame1_Click() { Command4_Click(2); }

void main1::Text2_ClearSelection() {
  QTextCursor cursor = Text2->textCursor();
  if (!cursor.hasSelection()) return;
  cursor.clearSelection();
  Text2->setTextCursor(cursor);
}

void main1::Command1_Click() { goBack(true); }

void main1::goBack(bool moveFocus) {
  if (moveFocus) Command3->setFocus();
  const QPointer<main1> self(this);
  if (QPointer<QWidget> main = program_.window("main_zhishu")) {
    main->show();
    if (main) {
      main->raise();
      main->activateWindow();
    }
  }
  if (!self) return;
  shell::setCurrentWindow(program_, QStringLiteral("main_zhishu"));
  if (!self) return;
  setManual();
  hide();
}

bool main1::onScreen() const { return isVisible() && !isMinimized(); }

void main1::Form_Activate() {
  // Qt hands the activation back to a window hidden meanwhile (a tray menu
  // that hid it closes); that is no showing.
  if (!onScreen()) return;
  Timer_daoshu->setInterval(kTickMs);
  Timer_daoshu->setEnabled(true);
  Command4[0]->setText(kManual);
}

void main1::Form_Resize() {
  if (windowState() & Qt::WindowMinimized) {
    // Waits in the tray, where the desktop has one; the countdown stops at
    // its next tick.
    if (!shell::canHideIntoTray(program_)) return;
    shell::setCurrentWindow(program_, QStringLiteral("main1"));
    shell::hideIntoTray(this);
    return;
  }
  // The original took 60 twips off for its border, which the client area
  // here does not have.
  Frame1->move((width() - Frame1->width()) / 2, Frame1->y());
}

bool main1::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) Form_Activate();
  return QWidget::event(event);
}

void main1::closeEvent(QCloseEvent* event) {
  goBack(false);
  event->accept();  // and WA_DeleteOnClose destroys the window
}

void main1::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Form_Resize();
}

void main1::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange) Form_Resize();
}

bool main1::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease) {
    return QWidget::eventFilter(watched, event);
  }
  auto* widget = qobject_cast<QWidget*>(watched);
  const auto label = std::find(Label5.begin(), Label5.end(), widget);
  if (widget == nullptr || (label == Label5.end() && widget != Label8 && widget != Frame1)) {
    return QWidget::eventFilter(watched, event);
  }
  auto* mouse = static_cast<QMouseEvent*>(event);
  if (mouse->button() != Qt::LeftButton) return false;
  const QPoint pos = mouse->position().toPoint();

  if (event->type() == QEvent::MouseButtonPress) {
    // The frame also sees the presses its labels and picture pass on; only
    // its empty parts are its own.
    if (widget == Frame1 && Frame1->childAt(pos) != nullptr) {
      pressed_ = nullptr;
      return false;
    }
    pressed_ = widget;
    event->accept();
    return true;
  }

  if (pressed_ != widget) return false;
  pressed_ = nullptr;
  event->accept();
  if (!widget->rect().contains(pos)) return true;
  if (widget == Label8) {
    Label8_Click();
  } else if (widget == Frame1) {
    Frame1_Click();
  } else {
    Label5_Click(static_cast<int>(label - Label5.begin()));
  }
  return true;
}

}  // namespace rongfan::academy
