#include "ui/placeholder_edit.h"

#include <QFocusEvent>

namespace rongfan::ui {

PlaceholderEdit::PlaceholderEdit(const QString& placeholder, QWidget* parent)
    : QLineEdit(placeholder, parent), placeholder_(placeholder) {}

void PlaceholderEdit::setPasswordMode(bool on) {
  setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal);
  // The boxes masked with "*", not with the style's dot.
  setStyleSheet(on ? QStringLiteral("lineedit-password-character: 42;") : QString());
}

void PlaceholderEdit::focusInEvent(QFocusEvent* event) {
  if (holdsPlaceholder()) clear();
  QLineEdit::focusInEvent(event);
}

void PlaceholderEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // A context menu takes the focus only for a moment; the box keeps it.
  if (event->reason() != Qt::PopupFocusReason && text().isEmpty()) setText(placeholder_);
}

}  // namespace rongfan::ui
