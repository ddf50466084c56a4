// The program's text window, as the main window's viewer: real files in a
// temporary data folder, the desktop's viewer recorded.
#include "trend/text_window.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/windows_qt.h"
#include "core/data_dir.h"
#include "core/embedded_files.h"
#include "core/gbk.h"
#include "support/window_test.h"
#include "trend/embedded_release.h"
#include "trend/main_zhishu_window.h"

namespace rongfan::trend {
namespace {

class DesktopRecorder : public platform::Launcher {
 public:
  explicit DesktopRecorder(QStringList& opened, bool works) : opened_(opened), works_(works) {}
  bool openText(const QString& path) override {
    opened_ << path;
    return works_;
  }

 private:
  QStringList& opened_;
  bool works_;
};

// What the window should show of a GBK file with CR LF.
QString shown(std::string_view gbk) {
  return QString::fromStdString(core::gbkToUtf8(gbk)).replace(QStringLiteral("\r\n"), "\n");
}

class TextWindowTest : public test::WindowTest {
 protected:
  // The program as it runs: its windows registered, its text viewer the
  // text window, whose desktop viewer is recorded (and fails when asked to).
  void SetUp() override {
    WindowTest::SetUp();
    ASSERT_TRUE(releaseEmbeddedFile(dataDir(), "zhibiao.ini", "zhibiao.ini"));
  }

  main_zhishu& start(bool desktopWorks = true) {
    shell::Services services;
    services.launcher = app::programTextViewer(made);
    makeProgram(configuration("127.0.0.1:" + std::to_string(test::refusedPort())),
                test::FakeBrowser::Pace::Manual, std::move(services));
    made = program.get();
    app::registerProgramWindows(*program);
    program->registerWindow("wenben", [this, desktopWorks](shell::Program& p) -> QWidget* {
      return new TextWindow(p, std::make_unique<DesktopRecorder>(desktop, desktopWorks));
    });
    auto* w = program->windowAs<main_zhishu>("main_zhishu");
    w->Form_Load();
    return *w;
  }

  TextWindow* text() { return qobject_cast<TextWindow*>(program->existingWindow("wenben")); }

  shell::Program* made = nullptr;
  QStringList desktop;
};

TEST_F(TextWindowTest, PrincipleAndRawDataOpenInTheProgramsOwnWindow) {
  main_zhishu& w = start();
  w.Command3_Click(6);
  TextWindow* t = text();
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->isVisible());
  EXPECT_EQ(t->windowTitle(), "榕帆股票软件（软件原理）");
  EXPECT_EQ(t->pathBox->text(), dataPath("yuanli.txt"));
  EXPECT_EQ(t->body->toPlainText(), shown(*core::embeddedFile("yuanli.txt")));
  EXPECT_TRUE(t->body->toPlainText().contains("黄点坚决买入"));
  EXPECT_TRUE(t->body->isReadOnly());
  EXPECT_TRUE(t->body->textInteractionFlags() & Qt::TextSelectableByMouse);
  EXPECT_TRUE(t->body->textInteractionFlags() & Qt::TextSelectableByKeyboard);
  EXPECT_EQ(t->body->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  EXPECT_TRUE(t->texts[0]->isChecked());
  EXPECT_TRUE(t->note->isHidden());

  // "原始数据" shows zhibiao.ini in the same window, its long records unbroken.
  w.Command23_Click();
  EXPECT_EQ(program->existingWindow("wenben"), t);
  EXPECT_EQ(t->windowTitle(), "榕帆股票软件（原始数据）");
  EXPECT_EQ(t->pathBox->text(), dataPath("zhibiao.ini"));
  EXPECT_EQ(t->body->toPlainText(), shown(*core::embeddedFile("zhibiao.ini")));
  EXPECT_EQ(t->body->lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_TRUE(t->texts[3]->isChecked());
  EXPECT_FALSE(t->texts[0]->isChecked());

  // The desktop's own viewer, a click away.
  t->openWith->click();
  EXPECT_EQ(desktop, QStringList{dataPath("zhibiao.ini")});
  EXPECT_TRUE(dialogs->boxes.empty());
}

TEST_F(TextWindowTest, ReadMeAndQuestionsAreReleasedWhereMissingAndShown) {
  main_zhishu& w = start();
  w.Command3_Click(6);
  TextWindow* t = text();
  ASSERT_NE(t, nullptr);
  // The user's own read-me stays; the missing questions file comes back.
  ASSERT_TRUE(core::writeFileAtomically(dataDir() + "1_说明_V3.2.txt", "\xCE\xD2\xB5\xC4\r\n"));
  QFile::remove(dataPath("2_常见问题.txt"));
  t->texts[1]->click();
  EXPECT_EQ(t->body->toPlainText(), "我的\n");
  EXPECT_EQ(t->windowTitle(), "榕帆股票软件（使用说明）");
  t->texts[2]->click();
  EXPECT_EQ(t->body->toPlainText(), shown(*core::embeddedFile("2_常见问题.txt")));
  EXPECT_TRUE(t->texts[2]->isChecked());
  EXPECT_TRUE(dialogs->boxes.empty());
}

// What cannot be shown is said, and nothing blocks: a missing file, a folder,
// a FIFO; a desktop without a viewer.
TEST_F(TextWindowTest, WhatCannotBeShownIsSaid) {
  main_zhishu& w = start(false);
  QFile::remove(dataPath("zhibiao.ini"));
  w.Command23_Click();
  EXPECT_EQ(dialogs->messages(), QStringList{"无法打开文件 " + dataPath("zhibiao.ini")});
  EXPECT_TRUE(text() == nullptr || !text()->isVisible());

  w.Command3_Click(6);
  TextWindow* t = text();
  ASSERT_NE(t, nullptr);
  const QString before = t->body->toPlainText();
  ASSERT_EQ(::mkfifo(dataPath("fifo").toLocal8Bit().constData(), 0600), 0);
  for (const QString& path : {dataPath("fifo"), data->path(), dataPath("none.txt")}) {
    EXPECT_FALSE(t->openFile(path)) << path.toStdString();
  }
  EXPECT_EQ(t->body->toPlainText(), before);
  EXPECT_EQ(t->pathBox->text(), dataPath("yuanli.txt"));

  // The data file gone, its button says so and the window keeps what it shows.
  t->texts[3]->click();
  EXPECT_EQ(dialogs->messages().size(), 2);
  EXPECT_TRUE(t->texts[0]->isChecked());
  EXPECT_FALSE(t->texts[3]->isChecked());

  t->openWith->click();
  EXPECT_EQ(desktop, QStringList{dataPath("yuanli.txt")});
  EXPECT_EQ(dialogs->messages().last(), "无法用系统程序打开文件 " + dataPath("yuanli.txt"));
}

// A file larger than the window shows: its beginning, cut between two
// characters, with a note.
TEST_F(TextWindowTest, AVeryLargeFileShowsItsBeginning) {
  start();
  std::string big = "x";               // one byte, so that the cut falls inside a character
  const std::string han = "\xBA\xBA";  // 汉
  while (big.size() <= static_cast<std::size_t>(TextWindow::MaxShownBytes) + 100) big += han;
  ASSERT_TRUE(core::writeFileAtomically(dataDir() + "big.txt", big));
  program->window("main_zhishu");
  auto* t = program->windowAs<TextWindow>("wenben");
  ASSERT_TRUE(t->openFile(dataPath("big.txt")));
  const QString body = t->body->toPlainText();
  // 1 MiB - 1 bytes after the "x" are 13107 whole lines and 15 bytes: 7
  // characters and the first byte of the next, which is not shown.
  const qsizetype lines = (TextWindow::MaxShownBytes - 1) / 80;
  const qsizetype rest = (TextWindow::MaxShownBytes - 1) % 80;
  ASSERT_EQ(rest % 2, 1);
  EXPECT_EQ(body.size(), 1 + lines * 40 + rest / 2);
  EXPECT_TRUE(body.endsWith(QStringLiteral("汉")));
  EXPECT_FALSE(body.contains(QChar(0xFFFD)));
  EXPECT_FALSE(t->note->isHidden());
  EXPECT_TRUE(t->note->text().contains(QString::number(big.size())));
}

}  // namespace
}  // namespace rongfan::trend
