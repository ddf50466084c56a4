#pragma once

#include <QLabel>

namespace rongfan::ui {

// A plain-text label that wraps anywhere when a word is too long for a line,
// so that a long path is shown whole instead of running out of the label.
// text() stays the text as set.
class WrapLabel : public QLabel {
  Q_OBJECT

 public:
  explicit WrapLabel(const QString& text = QString(), QWidget* parent = nullptr);

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace rongfan::ui
