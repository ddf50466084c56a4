#pragma once

#include <QString>

namespace rongfan::platform {

// The program's title, on every message box unless a caller names another.
inline constexpr const char* kProgramTitle = "榕帆大盘底部预测软件";

// Message boxes. Windows call message() and question(), the embedded
// browser also input() for a page's prompt(); tests put a recorder with
// scripted answers in place of the real boxes, which need a person.
class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // A box with the text and an OK button; returns when it is closed.
  void message(const QString& text) { showMessage(text, QString::fromUtf8(kProgramTitle)); }
  void message(const QString& text, const QString& title) { showMessage(text, title); }

  // A box with the question icon and Yes and No buttons; true for Yes.
  bool question(const QString& text) { return askQuestion(text, QString::fromUtf8(kProgramTitle)); }
  bool question(const QString& text, const QString& title) { return askQuestion(text, title); }

  // A box asking for one line of text, offered `*value` to start with, with
  // OK and Cancel; on OK true and the text in *value, on Cancel false and
  // *value untouched.
  bool input(const QString& text, QString* value) {
    return askText(text, QString::fromUtf8(kProgramTitle), value);
  }

 protected:
  virtual void showMessage(const QString& text, const QString& title) = 0;
  virtual bool askQuestion(const QString& text, const QString& title) = 0;
  virtual bool askText(const QString& text, const QString& title, QString* value) = 0;
};

// Modal QMessageBoxes over the active window. Events keep running while a
// box is open, as they did under the original's boxes.
class MessageBoxDialogs : public Dialogs {
 protected:
  void showMessage(const QString& text, const QString& title) override;
  bool askQuestion(const QString& text, const QString& title) override;
  bool askText(const QString& text, const QString& title, QString* value) override;
};

}  // namespace rongfan::platform
