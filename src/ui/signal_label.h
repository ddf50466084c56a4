#pragma once

#include <QLabel>
#include <QString>

namespace rongfan::ui {

// A label that carries signals between windows: writing a different text
// emits changed(). Writing the text it already holds emits nothing, so a
// writer that must fire for an unchanged value empties the label first.
// setText hides QLabel::setText; write through a SignalLabel pointer.
class SignalLabel : public QLabel {
  Q_OBJECT

 public:
  explicit SignalLabel(QWidget* parent = nullptr) : QLabel(parent) {}
  explicit SignalLabel(const QString& text, QWidget* parent = nullptr) : QLabel(text, parent) {}

 public slots:
  void setText(const QString& text);

 signals:
  void changed(const QString& text);
};

}  // namespace rongfan::ui
