#pragma once

#include <QLineEdit>
#include <QString>

namespace rongfan::ui {

// A text box whose placeholder is real text, as the login boxes had: it holds
// the placeholder until it gets the focus, which empties it, and gets the
// placeholder back when it loses the focus empty. text() is what the box
// holds, the placeholder included, so callers test holdsPlaceholder() where
// the windows ask whether the box "holds its placeholder". Programmatic
// setText() is taken as it is (emptying the box does not bring the
// placeholder back until the next focus change).
class PlaceholderEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit PlaceholderEdit(const QString& placeholder, QWidget* parent = nullptr);

  const QString& placeholder() const { return placeholder_; }
  bool holdsPlaceholder() const { return text() == placeholder_; }
  // Neither empty nor the placeholder.
  bool hasUserText() const { return !text().isEmpty() && !holdsPlaceholder(); }

  // Masks every character with "*", the placeholder too.
  void setPasswordMode(bool on);
  bool isPasswordMode() const { return echoMode() == QLineEdit::Password; }

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  QString placeholder_;
};

}  // namespace rongfan::ui
