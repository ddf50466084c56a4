/*
 * Implements the dialog hooks with real modal Qt boxes parented to whichever window is active.
 * Each box runs through exec(), so the call blocks until the user closes it while a nested event
 * loop keeps events flowing.
 */
#include "platform/dialogs.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>

namespace rongfan::platform {

void MessageBoxDialogs::showMessage(const QString& text, const QString& title) {
  QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, QApplication::activeWindow());
  box.exec();
}

bool MessageBoxDialogs::askQuestion(const QString& text, const QString& title) {
  QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                  QApplication::activeWindow());
  box.setDefaultButton(QMessageBox::Yes);
  return box.exec() == QMessageBox::Yes;
}

bool MessageBoxDialogs::askText(const QString& text, const QString& title, QString* value) {
  QInputDialog box(QApplication::activeWindow());
  box.setWindowTitle(title);
  box.setLabelText(text);
  box.setTextValue(*value);
  // On Cancel or close, *value stays as passed in; value must not be null, since it is read before
  // the box opens.
  if (box.exec() != QDialog::Accepted) return false;
  *value = box.textValue();
  return true;
}

}  // namespace rongfan::platform
