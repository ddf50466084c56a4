#pragma once

// The program's own text viewer: the principle text, the read-me, the
// questions file and zhibiao.ini, read-only, decoded from GBK, with the
// file's path and a button that opens the file in the desktop's viewer.
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "platform/launcher.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace rongfan::shell {
class Program;
}

namespace rongfan::trend {

class TextWindow : public QWidget {
  Q_OBJECT

 public:
  // Files above this size show their beginning only, with a note.
  static constexpr qint64 MaxShownBytes = 1024 * 1024;

  // `desktop` opens a file in the desktop's own viewer; none: the real one.
  explicit TextWindow(shell::Program& program, std::unique_ptr<platform::Launcher> desktop = {},
                      QWidget* parent = nullptr);
  ~TextWindow() override;

  // Shows the file, brings the window forward and returns true; false (and
  // nothing shown) when it is no readable regular file.
  bool openFile(const QString& path);
  QString path() const { return path_; }

  QLineEdit* pathBox;     // the file's full path, selectable
  QPlainTextEdit* body;   // the text, read-only
  QLabel* note;           // what is not shown of a very large file
  QPushButton* openWith;  // "用系统程序打开"
  QPushButton* closeButton;
  // The program's texts, to move between them: "软件原理", "使用说明",
  // "常见问题", "原始数据".
  std::array<QPushButton*, 4> texts{};

  void openWith_Click();
  void texts_Click(int index);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  shell::Program& program_;
  std::unique_ptr<platform::Launcher> desktop_;
  QString path_;
};

// The viewer the main window starts (platform::Launcher::openText): the
// program's text window, which it asks for at each use.
class TextWindowLauncher : public platform::Launcher {
 public:
  void setWindow(std::function<TextWindow*()> window) { window_ = std::move(window); }
  bool openText(const QString& path) override;

 private:
  std::function<TextWindow*()> window_;
};

}  // namespace rongfan::trend
