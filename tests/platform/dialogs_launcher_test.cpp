#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "platform/dialogs.h"
#include "platform/launcher.h"
#include "platform/translations.h"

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

// A page's prompt(): the box offers the page's text and gives back what was
// typed, or nothing when cancelled.
TEST(MessageBoxDialogs, InputBoxOffersTheTextAndGivesBackWhatWasTyped) {
  MessageBoxDialogs dialogs;
  for (const bool accepted : {true, false}) {
    SCOPED_TRACE(accepted ? "OK" : "Cancel");
    QString title;
    QString label;
    QString offered;
    int looks = 0;
    std::function<void()> answer = [&] {
      auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
      if (box == nullptr && ++looks < 100) {
        QTimer::singleShot(10, answer);
        return;
      }
      if (box == nullptr) return;
      title = box->windowTitle();
      label = box->labelText();
      offered = box->textValue();
      box->setTextValue(QStringLiteral("13912345678"));
      accepted ? box->accept() : box->reject();
    };
    QTimer::singleShot(0, answer);
    QString value = QStringLiteral("139");
    EXPECT_EQ(dialogs.input(QStringLiteral("您的手机号"), &value), accepted);
    EXPECT_EQ(title, "榕帆大盘底部预测软件");
    EXPECT_EQ(label, "您的手机号");
    EXPECT_EQ(offered, "139");
    EXPECT_EQ(value, accepted ? "13912345678" : "139");
  }
}

// The boxes' own buttons read Chinese once Qt's catalogues are installed,
// English where there are none, and English again when they go.
TEST(QtTranslations, MessageBoxButtonsReadChineseWhereTheCataloguesAre) {
  const auto buttonTexts = [] {
    QMessageBox box(QMessageBox::Question, "t", "q",
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok);
    QStringList texts;
    for (const auto button : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Ok}) {
      // Without the keyboard mnemonic: "是(&Y)" is "是", "&Yes" is "Yes".
      static const QRegularExpression mnemonic(QStringLiteral("\\(&.\\)|&"));
      texts << box.button(button)->text().remove(mnemonic);
    }
    return texts;
  };
  const QStringList english{"Yes", "No", "OK"};
  ASSERT_EQ(buttonTexts(), english);
  {
    QTemporaryDir none;
    QObject owner;
    EXPECT_EQ(installQtTranslations(&owner, {none.path()}), 0);
    EXPECT_EQ(buttonTexts(), english);
  }
  {
    QObject owner;
    EXPECT_EQ(installQtTranslations(&owner), 2);  // Qt's own texts and the browser's
    EXPECT_EQ(buttonTexts(), (QStringList{"是", "否", "确定"}));
  }
  EXPECT_EQ(buttonTexts(), english);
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
