#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "platform/dialogs.h"
#include "platform/launcher.h"

namespace rongfan::platform {
namespace {

// Answers the next modal box with `button` once it is up, noting its title
// and buttons.
struct BoxAnswer {
  QMessageBox::StandardButton button;
  QString title;
  QMessageBox::StandardButtons buttons;
  int looks = 0;

  void arm() {
    QTimer::singleShot(0, [this] { answer(); });
  }
  void answer() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr && ++looks < 100) {
      QTimer::singleShot(10, [this] { answer(); });
      return;
    }
    if (box == nullptr) return;
    title = box->windowTitle();
    buttons = box->standardButtons();
    box->button(button)->click();
  }
};

TEST(MessageBoxDialogs, BoxesCarryTheTitleAndQuestionsReadYesAndNo) {
  MessageBoxDialogs dialogs;

  BoxAnswer ok{QMessageBox::Ok, {}, {}, 0};
  ok.arm();
  dialogs.message("请输入密码");
  EXPECT_EQ(ok.title, "榕帆大盘底部预测软件");
  EXPECT_EQ(ok.buttons, QMessageBox::Ok);

  BoxAnswer yes{QMessageBox::Yes, {}, {}, 0};
  yes.arm();
  EXPECT_TRUE(dialogs.question("请确定是否要登录或注册？", "榕帆股票软件"));
  EXPECT_EQ(yes.title, "榕帆股票软件");
  EXPECT_EQ(yes.buttons, QMessageBox::Yes | QMessageBox::No);

  BoxAnswer no{QMessageBox::No, {}, {}, 0};
  no.arm();
  EXPECT_FALSE(dialogs.question("?"));
}

TEST(DesktopLauncher, MissingFileFailsAtOnce) {
  QTemporaryDir dir;
  DesktopLauncher launcher;
  QElapsedTimer clock;
  clock.start();
  EXPECT_FALSE(launcher.openText(dir.filePath("zhibiao.ini")));
  EXPECT_FALSE(launcher.openText(dir.path()));  // a folder is no text file
  EXPECT_LT(clock.elapsed(), 500);
}

}  // namespace
}  // namespace rongfan::platform
