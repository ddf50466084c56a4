/*
 * Runs the password change. The window is built with two group boxes: "加入会员" in view, and "密码维护"
 * placed aside and hidden. When Label10 reports the mode word, Command5_Click moves the password
 * frame into place and hides the other. Command2_Click then checks the five boxes, sends them
 * through Inet1 and reads the answer. After a change it remembers the new password, shows the
 * answer's messages, clears the password boxes and hides the window. Command4_Click returns to the
 * login window, and Form_Load fills the phone box from LoginUser.
 */
#include "account/login_zhuce_window.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <string>

#include "account/password_change.h"
#include "shell/program.h"
#include "ui/program_icon.h"
#include "ui/twips.h"
#include "ui/window_key.h"

namespace rongfan::account {

namespace {

// Label10_Change compares Label10's whole text with this word; any other text, the empty one
// included, leaves the window as it is.
const QString kModeWord = QStringLiteral("xiugai");
const QString kCommunicationFault = QStringLiteral("通讯故障！请检查网络或者重试。");

constexpr int kWidth = 4290;
constexpr int kHeight = 3660;
constexpr int kFrameLeftAtDesign = 4200;  // outside the window until the mode word comes
// Where Command5_Click puts Frame2, in twips from the window's left: the same left as Frame1,
// which it replaces.
constexpr int kFrameLeft = 120;

// The caption sits 45 twips below the top given for its row, so a caption and a box built with the
// same top line up: top 360 puts the label at 405 and the box at 360.
QLabel* caption(QWidget* parent, const char* name, const QString& text, int top) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  label->setGeometry(ui::twipsRect(240, top + 45, 780, 255));
  return label;
}

// Every box shares one left edge and width; only the top differs, 450 twips from row to row.
QLineEdit* box(QWidget* parent, const char* name, int top, bool masked) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QLatin1String(name));
  edit->setGeometry(ui::twipsRect(1080, top, 2685, 315));
  if (masked) {
    edit->setEchoMode(QLineEdit::Password);
    // Masked with "*", not with the style's dot.
    edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
  }
  return edit;
}

QPushButton* button(QWidget* parent, const char* name, const QString& text, QRect where) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QLatin1String(name));
  b->setGeometry(where);
  return b;
}

}  // namespace

login_zhuce::login_zhuce(shell::Program& program, QWidget* parent)
    : QWidget(parent), program_(program) {
  setObjectName(QStringLiteral("login_zhuce"));
  setWindowTitle(QStringLiteral("榕帆（免费注册）"));
  // Closing unloads the window: the next use makes it again, with the phone
  // box read afresh from LoginUser.
  setAttribute(Qt::WA_DeleteOnClose);

  Frame1 = new QGroupBox(QStringLiteral("加入会员"), this);
  Frame1->setObjectName(QStringLiteral("Frame1"));
  Frame1->setGeometry(ui::twipsRect(120, 120, 4005, 3405));

  Frame2 = new QGroupBox(QStringLiteral("密码维护"), this);
  Frame2->setObjectName(QStringLiteral("Frame2"));
  Frame2->setGeometry(ui::twipsRect(kFrameLeftAtDesign, 120, 4005, 3405));
  Frame2->setVisible(false);

  Label5 = caption(Frame2, "Label5", QStringLiteral("手机号"), 360);
  Text5 = box(Frame2, "Text5", 360, false);
  Label6 = caption(Frame2, "Label6", QStringLiteral("旧密码"), 810);
  Text6 = box(Frame2, "Text6", 810, true);
  Label7 = caption(Frame2, "Label7", QStringLiteral("邮箱"), 1260);
  Text7 = box(Frame2, "Text7", 1260, false);
  Label8 = caption(Frame2, "Label8", QStringLiteral("新密码"), 1710);
  Text8 = box(Frame2, "Text8", 1710, true);
  Label9 = caption(Frame2, "Label9", QStringLiteral("新密码"), 2160);
  Text9 = box(Frame2, "Text9", 2160, true);
  Command2 =
      button(Frame2, "Command2", QStringLiteral("确定"), ui::twipsRect(480, 2760, 1335, 435));
  Command4 =
      button(Frame2, "Command4", QStringLiteral("取消"), ui::twipsRect(2190, 2760, 1335, 435));

  Command5 =
      button(this, "Command5", QStringLiteral("密码修改"), ui::twipsRect(120, 3840, 1215, 375));
  Command5->setVisible(false);
  Label10 = new ui::SignalLabel(QStringLiteral("Label10"), this);
  Label10->setObjectName(QStringLiteral("Label10"));
  Label10->setGeometry(ui::twipsRect(1440, 3900, 1215, 255));

  Inet1 = new platform::HttpTransfer(this, QStringLiteral("Inet1"));
  Inet1->setRequestTimeout(kRequestTimeoutSeconds);

  connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
  connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
  connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
  connect(Label10, &ui::SignalLabel::changed, this, [this] { Label10_Change(); });
  ui::onKey(this, Qt::Key_Escape, [this] { Command4_Click(); });  // "取消"
  // Enter goes on to the next box and, in the last, is "确定".
  QLineEdit* const boxes[] = {Text5, Text6, Text7, Text8, Text9};
  // Stops one short of the end, giving four links (Text5 to Text6 through Text8 to Text9); Enter
  // in Text9 is connected separately below.
  for (std::size_t i = 0; i + 1 < std::size(boxes); ++i) {
    connect(boxes[i], &QLineEdit::returnPressed, boxes[i + 1],
            [next = boxes[i + 1]] { next->setFocus(); });
  }
  connect(Text9, &QLineEdit::returnPressed, this, [this] { Command2_Click(); });

  Form_Load();
}

void login_zhuce::Form_Load() {
  setWindowIcon(ui::programIcon());
  Text5->setText(QString::fromStdString(program_.LoginUser));
  setFixedSize(ui::twips(kWidth), ui::twips(kHeight));
  // The frame geometry, not the client area, is centred, so the title bar counts in the placement.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
}

void login_zhuce::Label10_Change() {
  if (Label10->text() == kModeWord) Command5_Click();
}

void login_zhuce::Command5_Click() {
  setWindowTitle(QStringLiteral("用户修改密码"));
  Frame2->setVisible(true);
  // Only x changes: Frame2 keeps the top it was built with.
  Frame2->move(ui::twips(kFrameLeft), Frame2->y());
  Frame1->setVisible(false);
}

void login_zhuce::Command2_Click() {
  const PasswordChangeForm form{Text5->text().toStdString(), Text6->text().toStdString(),
                                Text7->text().toStdString(), Text8->text().toStdString(),
                                Text9->text().toStdString()};
  // The problem's focus indexes the boxes array below, so its values must follow the form's order
  // Text5 to Text9.
  if (const auto problem = checkPasswordChangeForm(form)) {
    // The message box lets events run, and the window deletes itself on close, so it may be gone
    // once the box returns.
    QPointer<login_zhuce> self(this);
    program_.dialogs().message(QString::fromStdString(problem->message));
    if (!self) return;
    QLineEdit* const boxes[] = {Text5, Text6, Text7, Text8, Text9};
    boxes[static_cast<int>(problem->focus)]->setFocus();
    return;
  }

  Inet1->setProtocol(platform::HttpTransfer::kProtocolHttp);
  std::string answer;
  try {
    answer = Inet1->openUrl(passwordChangeUrl(program_.config().ServiceHost, form));
  } catch (const platform::HttpError&) {
    // No answer at all (no connection, time-out, a refused request): the
    // form stays as it is for another try.
    program_.dialogs().message(kCommunicationFault);
    return;
  }

  // changed and messages are read independently: messages are shown whether or not the change went
  // through.
  const PasswordChangeAnswer read = readPasswordChangeAnswer(answer);
  if (read.changed) {
    // The automatic login of the next start must not try the old password.
    // Stored before the message box, which the program may end under.
    program_.rememberedLogin().rememberChangedPassword(
        QString::fromStdString(form.phone), QString::fromStdString(form.newPassword), this, {});
  }
  QPointer<login_zhuce> self(this);
  for (const std::string& message : read.messages) {
    program_.dialogs().message(QString::fromStdString(message));
    if (!self) return;
  }
  // The phone and email boxes keep their text. Hiding rather than closing keeps the window alive,
  // with its WA_DeleteOnClose unused.
  if (read.changed) {
    Text6->clear();
    Text8->clear();
    Text9->clear();
    hide();
  }
}

// Used both by "取消" and by Esc. The login window is shown before this one hides, so a window of
// the program stays on screen.
void login_zhuce::Command4_Click() {
  if (QWidget* login = program_.window("login")) {
    login->show();
    login->activateWindow();
  }
  hide();
}

}  // namespace rongfan::account
