/*
 * Sets the text before emitting, so changed handlers reading text() see the new value.
 */
#include "ui/signal_label.h"

namespace rongfan::ui {

void SignalLabel::setText(const QString& text) {
  if (text == QLabel::text()) return;
  QLabel::setText(text);
  emit changed(text);
}

}  // namespace rongfan::ui
